// The text of a rendered markdown subtree, in document order, and whether it is only white space.
// Iterative: a tree's depth comes from the text it was parsed from.
import type { Element, ElementContent, Root } from 'hast';

export function hastText(node: Root | Element | ElementContent): string {
  const parts: string[] = [];
  const pending: (Root | Element | ElementContent)[] = [node];
  while (pending.length > 0) {
    const next = pending.pop()!;
    if (next.type === 'text') parts.push(next.value);
    else if (next.type === 'element' || next.type === 'root') {
      for (let index = next.children.length - 1; index >= 0; index -= 1) pending.push(next.children[index] as ElementContent);
    }
  }
  return parts.join('');
}

/** Whether the subtree's text is only white space; stops at its first other character. */
export function isBlankText(node: Root | Element | ElementContent): boolean {
  // Each entry is a node and the index of its next child, so a wide node is not spread out ahead.
  const path: [Root | Element | ElementContent, number][] = [[node, 0]];
  while (path.length > 0) {
    const top = path[path.length - 1]!;
    const [current, next] = top;
    if (current.type === 'text') {
      if (current.value.trim() !== '') return false;
      path.pop();
    } else if ((current.type === 'element' || current.type === 'root') && next < current.children.length) {
      top[1] = next + 1;
      path.push([current.children[next] as ElementContent, 0]);
    } else path.pop();
  }
  return true;
}
