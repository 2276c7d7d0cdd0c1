// How deep a markdown tree nests, and how deep the page draws one: read on the page from the tree the
// markdown thread sends (outside data too), and on the thread before it answers. What nests deeper is
// drawn as its text, from the tree: raw HTML stays dropped, and links and images keep their rules.
import type { Element, ElementContent, Nodes, Root, RootContent, Text } from 'hast';

import { drawingCost } from './drawing-cost';

/**
 * The most elements one inside another that the page draws. Its drawing follows the tree one call
 * deeper per level; below this depth an element is drawn as its text.
 */
export const TREE_DEPTH_LIMIT = 256;

/** Each element's total (`of`), and the tree's. */
export interface ElementTotals {
  of(element: Element): number;
  total: number;
}

/**
 * Each element's total, bottom up, and the tree's: an element (and the root) counts 1 and what its
 * children count, where a child that is no element counts `leaf(child)`. Iterative. Only the
 * elements that hold elements are kept; the others (most of a tree: a highlighted code's spans, a
 * paragraph's emphasis) are summed when asked, from their own children.
 */
export function elementTotals(tree: Root, leaf: (node: RootContent | ElementContent) => number): ElementTotals {
  const totals = new Map<Element, number>();
  const sum = (children: readonly (RootContent | ElementContent)[]) => {
    let total = 1;
    for (const child of children) total += child.type === 'element' ? of(child) : leaf(child);
    return total;
  };
  const of = (element: Element): number => totals.get(element) ?? sum(element.children);
  const holdsElements = (element: Element) => element.children.some((child) => child.type === 'element');
  // The elements that hold elements, each before those it holds; summed from the last, each after
  // those it holds.
  const elements: Element[] = [];
  const pending: Element[] = [];
  for (const child of tree.children) if (child.type === 'element' && holdsElements(child)) pending.push(child);
  while (pending.length > 0) {
    const element = pending.pop()!;
    elements.push(element);
    for (const child of element.children) if (child.type === 'element' && holdsElements(child)) pending.push(child);
  }
  for (let index = elements.length - 1; index >= 0; index -= 1) totals.set(elements[index]!, sum(elements[index]!.children));
  return { of, total: sum(tree.children) };
}

const measured = new WeakMap<Root, { depth: number; cost: number }>();

interface Tally {
  depth: number;
  nodes: number;
  characters: number;
}

/** Counts the nodes below each pending node and itself, each at the level it is paired with. */
function tally(pending: [Nodes, number][], into: Tally): void {
  while (pending.length > 0) {
    const [node, level] = pending.pop()!;
    into.nodes += 1;
    if (node.type === 'text') into.characters += node.value.length;
    if (level > into.depth) into.depth = level;
    if (node.type === 'root' || node.type === 'element') for (const child of node.children) pending.push([child, child.type === 'element' ? level + 1 : level]);
  }
}

const remember = (tree: Root, { depth, nodes, characters }: Tally) => {
  const shape = { depth, cost: drawingCost(nodes, characters) };
  measured.set(tree, shape);
  return shape;
};

/** How deep the tree nests and what drawing it costs (drawing-cost.ts); worked out once per tree. Iterative. */
export function measureTree(tree: Root): { depth: number; cost: number } {
  const shape = measured.get(tree);
  if (shape) return shape;
  const counted: Tally = { depth: 0, nodes: 0, characters: 0 };
  tally([[tree, 0]], counted);
  return remember(tree, counted);
}

/**
 * Measures a tree put together from parts as each part comes (tree-parts.ts), so no one task walks
 * the whole of a big tree: `add` the nodes appended to the node `at` elements below the root, then
 * `done` gives the tree the measure `measureTree` would work out.
 */
export function partsMeasure(): { add(nodes: readonly RootContent[], at: number): void; done(tree: Root): void } {
  // The root counts as a node of its own.
  const counted: Tally = { depth: 0, nodes: 1, characters: 0 };
  return {
    add: (nodes, at) => tally(nodes.map((node): [Nodes, number] => [node, node.type === 'element' ? at + 1 : at]), counted),
    done: (tree) => void remember(tree, counted),
  };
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
