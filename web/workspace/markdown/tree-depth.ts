// How deep a markdown tree nests, and how deep the page draws one: read on the page from the tree the
// markdown thread sends (outside data too), and on the thread before it answers. What nests deeper is
// drawn as its text, from the tree: raw HTML stays dropped, and links and images keep their rules.
import type { Element, ElementContent, Nodes, Root, Text } from 'hast';

import { drawingCost } from './drawing-cost';

/**
 * The most elements one inside another that the page draws. Its drawing follows the tree one call
 * deeper per level; below this depth an element is drawn as its text.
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

const measured = new WeakMap<Root, { depth: number; cost: number }>();

/** How deep the tree nests and what drawing it costs (drawing-cost.ts); worked out once per tree. Iterative. */
export function measureTree(tree: Root): { depth: number; cost: number } {
  let shape = measured.get(tree);
  if (shape) return shape;
  let depth = 0;
  let nodes = 0;
  let characters = 0;
  const pending: [Nodes, number][] = [[tree, 0]];
  while (pending.length > 0) {
    const [node, level] = pending.pop()!;
    nodes += 1;
    if (node.type === 'text') characters += node.value.length;
    if (level > depth) depth = level;
    if (node.type === 'root' || node.type === 'element') for (const child of node.children) pending.push([child, child.type === 'element' ? level + 1 : level]);
  }
  shape = { depth, cost: drawingCost(nodes, characters) };
  measured.set(tree, shape);
  return shape;
}

const hasElements = (element: Element) => element.children.some((child) => child.type === 'element');

/**
 * What a subtree reads as, in document order: its text, with each image kept (drawn as its label)
 * and each link kept around its own text (drawn by the link rule; an image inside it gives its
 * alternative text); the elements around them are dropped. Iterative.
 */
export function treeLeaves(nodes: readonly (Root | ElementContent)[], inLink = false): ElementContent[] {
  const leaves: ElementContent[] = [];
  let text: Text | null = null;
  const addText = (value: string) => {
    if (value === '') return;
    if (text) text.value += value;
    else leaves.push((text = { type: 'text', value }));
  };
  const addLeaf = (leaf: Element) => {
    leaves.push(leaf);
    text = null;
  };
  const pending: Nodes[] = [];
  for (let index = nodes.length - 1; index >= 0; index -= 1) pending.push(nodes[index]!);
  while (pending.length > 0) {
    const node = pending.pop()!;
    if (node.type === 'text') addText(node.value);
    else if (node.type === 'element' && node.tagName === 'br') addText('\n');
    else if (node.type === 'element' && node.tagName === 'img') {
      if (inLink) addText(String(node.properties.alt ?? ''));
      else addLeaf({ ...node, children: [] });
    } else if (node.type === 'element' && node.tagName === 'a' && !inLink) addLeaf({ ...node, children: treeLeaves(node.children, true) });
    else if (node.type === 'element' || node.type === 'root') {
      for (let index = node.children.length - 1; index >= 0; index -= 1) pending.push(node.children[index]!);
    }
  }
  return leaves;
}

/**
 * The tree as the page draws it: every element that would hold elements below the depth limit
 * is replaced by what it reads as (`treeLeaves`). Changes the tree in place; linear in its size.
 */
export function withinDepthLimit<T extends Root>(tree: T, limit = TREE_DEPTH_LIMIT): T {
  const pending: [Root | Element, number][] = [[tree, 0]];
  while (pending.length > 0) {
    const [parent, depth] = pending.pop()!;
    // The children sit at depth + 1; at the limit they may hold text only, so the elements there
    // are kept only as leaves.
    if (depth + 1 >= limit) {
      if (!parent.children.some((child) => child.type === 'element' && hasElements(child))) continue;
      const children: ElementContent[] = [];
      for (const child of parent.children) {
        if (child.type === 'element' && hasElements(child)) for (const leaf of treeLeaves([child])) children.push(leaf);
        else children.push(child as ElementContent);
      }
      parent.children = children as typeof parent.children;
      continue;
    }
    for (const child of parent.children) if (child.type === 'element') pending.push([child, depth + 1]);
  }
  return tree;
}
