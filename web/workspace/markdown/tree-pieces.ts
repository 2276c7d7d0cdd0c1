// A big tree (a long code block, a long list) cut into pieces that are drawn one step each: a piece
// is either nodes drawn together, or one element too big to draw at once, whose children are cut in
// turn. Drawn in order, the pieces give the same page as the tree drawn whole. Sizes are drawing
// costs (drawing-cost.ts).
import type { Element, ElementContent, Root, RootContent } from 'hast';

import { CHARACTERS_A_NODE, drawingCost } from './drawing-cost';
import { lineBreaks } from './text-steps';
import { measureTree } from './tree-depth';

/** About what drawing one piece costs. */
export const PIECE_COST = 2_000;

/**
 * Nodes drawn together (`lines`: how many lines they end, for the code of a code block, whose pieces
 * are cut after a line's end), or an element too big to draw at once and the pieces of its children.
 */
export type TreePiece = { nodes: ElementContent[]; cost: number; lines?: number } | { element: Element; pieces: TreePiece[]; cost: number; code: boolean };

// Table parts hold rows and cells only: the line breaks between them are not drawn.
const TABLE_PARTS = new Set(['table', 'thead', 'tbody', 'tfoot', 'tr']);

const leafCost = (node: RootContent | ElementContent) => (node.type === 'text' ? drawingCost(1, node.value.length) : 1);

/**
 * What drawing the node costs, counted only up to just past `most`: a node that costs more is cut
 * into pieces of its own, and its children are counted again as it is. So cutting a tree counts
 * each node a few times at most, however big the tree, never all of it at once. Iterative.
 */
function nodeCost(node: RootContent | ElementContent, most: number): number {
  if (node.type !== 'element') return leafCost(node);
  let cost = 0;
  const pending: (RootContent | ElementContent)[] = [node];
  while (pending.length > 0 && cost <= most) {
    const next = pending.pop()!;
    if (next.type !== 'element') cost += leafCost(next);
    else {
      cost += 1;
      for (const child of next.children) pending.push(child);
    }
  }
  return cost;
}

/**
 * The children cut into pieces of about `most` each. In a table part the line breaks between rows
 * and cells are left out, as they are not drawn there; in code a piece ends only after a line's end,
 * splitting the text where one ends, and a long text is split at its lines.
 */
function cut(children: readonly (RootContent | ElementContent)[], most: number, within: 'table' | 'code' | 'other'): TreePiece[] {
  const pieces: TreePiece[] = [];
  let nodes: ElementContent[] = [];
  let size = 0;
  let full = false;
  const close = () => {
    if (nodes.length > 0) pieces.push(within === 'code' ? { nodes, cost: size, lines: nodes.reduce((ends, node) => ends + (node.type === 'text' ? lineBreaks(node.value) : 0), 0) } : { nodes, cost: size });
    nodes = [];
    size = 0;
    full = false;
  };
  const add = (node: ElementContent, cost: number) => {
    nodes.push(node);
    size += cost;
  };
  for (const child of children) {
    if (child.type === 'doctype' || child.type === 'comment') continue;
    if (within === 'table' && child.type === 'text' && child.value.trim() === '') continue;
    const childSize = nodeCost(child, most);
    if (within === 'code') {
      // Text is cut at the line ends that close a full piece; other nodes wait for one.
      if (child.type !== 'text') {
        add(child as ElementContent, childSize);
        full ||= size >= most;
        continue;
      }
      let rest = child.value;
      while (rest !== '') {
        const end = rest.indexOf('\n');
        const room = Math.max(0, most - size) * CHARACTERS_A_NODE;
        const at = full ? end : end < 0 ? -1 : Math.max(end, rest.lastIndexOf('\n', room));
        if (at < 0 || (!full && rest.length <= room)) {
          add({ type: 'text', value: rest }, drawingCost(1, rest.length));
          full ||= size >= most;
          break;
        }
        const line = rest.slice(0, at + 1);
        add({ type: 'text', value: line }, drawingCost(1, line.length));
        rest = rest.slice(at + 1);
        close();
      }
      continue;
    }
    if (child.type === 'element' && childSize > most && child.children.length > 0) {
      close();
      const code = child.tagName === 'code';
      pieces.push({ element: child, pieces: cut(child.children, most, TABLE_PARTS.has(child.tagName) ? 'table' : code ? 'code' : 'other'), cost: 1, code });
      continue;
    }
    // A line break between elements goes with the piece before it, never in one of its own.
    const between = child.type === 'text' && child.value.trim() === '';
    if (size > 0 && size + childSize > most && !between) close();
    add(child as ElementContent, childSize);
  }
  close();
  return pieces;
}

/** Whether the tree is small enough to draw at once. */
export const drawnWhole = (tree: Root, most = PIECE_COST): boolean => measureTree(tree).cost <= most;

/** The tree's pieces, or null when it is small enough to draw at once. */
export function treePieces(tree: Root, most = PIECE_COST): TreePiece[] | null {
  if (drawnWhole(tree, most)) return null;
  return cut(tree.children, most, 'other');
}
