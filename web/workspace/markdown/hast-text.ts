// The text of a rendered markdown subtree, in document order. Iterative: a tree's depth comes from
// the text it was parsed from.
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
