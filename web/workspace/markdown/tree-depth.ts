// How deep a markdown tree nests, and how deep the page draws one: read on the page from the tree the
// markdown thread sends (outside data too), and on the thread before it answers.
import type { ElementContent, Root } from 'hast';

/**
 * The most elements one inside another that the page draws. Its drawing follows the tree one call
 * deeper per level; a deeper tree is drawn as its text.
 */
export const TREE_DEPTH_LIMIT = 256;

/** How many elements deep the tree nests. Iterative: a tree's depth comes from its text. */
export function treeDepth(tree: Root | ElementContent): number {
  let deepest = 0;
  const pending: [Root | ElementContent, number][] = [[tree, 0]];
  while (pending.length > 0) {
    const [node, depth] = pending.pop()!;
    if (depth > deepest) deepest = depth;
    if (node.type === 'root' || node.type === 'element') for (const child of node.children) if (child.type === 'element') pending.push([child, depth + 1]);
  }
  return deepest;
}
