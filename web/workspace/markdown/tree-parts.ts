// A big tree crosses from the markdown thread to the page in parts, each a message of its own: the
// page reads a message in one task, at a cost that grows with the nodes it holds, so a long code
// block's tree in one message would hold the page for longer than a frame. A part is nodes to append
// to the children of the node at a path of child indexes from the root; appended in order, the parts
// give the tree back. An element too big for one part comes first with no children, which follow.
import type { Element, ElementContent, Root, RootContent } from 'hast';

import { elementTotals, partsMeasure, type ElementTotals } from './tree-depth';

/** About the most nodes one message carries. */
export const PART_NODES = 4_000;

export interface TreePart {
  /** Child indexes from the root to the node whose children the nodes follow. */
  at: number[];
  nodes: RootContent[];
}

/** How many nodes each element holds, itself included, and the tree's own count. Iterative. */
export const nodeCounts = (tree: Root): ElementTotals => elementTotals(tree, () => 1);

/** The tree's parts of about `most` nodes each, in the order they are appended. Iterative. */
export function treeParts(tree: Root, most = PART_NODES, counts = nodeCounts(tree)): TreePart[] {
  const parts: TreePart[] = [];
  // The children still to cut, of the node at each path: deepest last.
  const pending: { at: number[]; children: readonly RootContent[]; next: number }[] = [{ at: [], children: tree.children, next: 0 }];
  while (pending.length > 0) {
    const top = pending.at(-1)!;
    const nodes: RootContent[] = [];
    let size = 0;
    let deeper: Element | null = null;
    while (top.next < top.children.length) {
      const child = top.children[top.next]!;
      const count = child.type === 'element' ? counts.of(child) : 1;
      if (child.type === 'element' && count > most && child.children.length > 0) {
        deeper = child;
        break;
      }
      if (size > 0 && size + count > most) break;
      nodes.push(child);
      size += count;
      top.next += 1;
    }
    if (nodes.length > 0) parts.push({ at: top.at, nodes });
    if (deeper) {
      parts.push({ at: top.at, nodes: [{ ...deeper, children: [] }] });
      pending.push({ at: [...top.at, top.next], children: deeper.children, next: 0 });
      top.next += 1;
    } else if (top.next >= top.children.length) pending.pop();
  }
  return parts;
}

/** A tree put together from its parts as they come. */
export interface TreeAssembly {
  /** Appends the part; false when its path leads nowhere. */
  add(part: TreePart): boolean;
  /** The whole tree, measured as its parts came (no task walks all of it). */
  done(): Root;
}

export function treeAssembly(): TreeAssembly {
  const tree: Root = { type: 'root', children: [] };
  const measure = partsMeasure();
  return {
    add(part) {
      if (!appendPart(tree, part)) return false;
      measure.add(part.nodes, part.at.length);
      return true;
    },
    done() {
      measure.done(tree);
      return tree;
    },
  };
}

/** Appends a part to the tree being put together; false when its path leads nowhere. */
export function appendPart(tree: Root, part: TreePart): boolean {
  let node: Root | Element = tree;
  for (const index of part.at) {
    const child: RootContent | ElementContent | undefined = node.children[index];
    if (child?.type !== 'element') return false;
    node = child;
  }
  for (const added of part.nodes) (node.children as RootContent[]).push(added);
  return true;
}
