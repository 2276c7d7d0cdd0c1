// A big tree (a long code block, a long list) cut into pieces that are drawn one step each: a piece
// is either nodes drawn together, or one element too big to draw at once, whose children are cut in
// turn. Drawn in order, the pieces give the same page as the tree drawn whole.
import type { Element, ElementContent, Root, RootContent } from 'hast';

import { measureTree } from './tree-depth';

/** About how many nodes one piece holds. */
export const PIECE_NODES = 2_000;

export type TreePiece = { nodes: ElementContent[]; size: number } | { element: Element; pieces: TreePiece[]; size: number };

// Table parts hold rows and cells only: the line breaks between them are not drawn.
const TABLE_PARTS = new Set(['table', 'thead', 'tbody', 'tfoot', 'tr']);

/** The size of every element of the tree, in nodes. Iterative. */
function elementSizes(tree: Root): Map<Element, number> {
  const sizes = new Map<Element, number>();
  const pending: [Element, boolean][] = [];
  for (const child of tree.children) if (child.type === 'element') pending.push([child, false]);
  while (pending.length > 0) {
    const [element, visited] = pending.pop()!;
    if (!visited) {
      pending.push([element, true]);
      for (const child of element.children) if (child.type === 'element') pending.push([child, false]);
      continue;
    }
    let size = 1;
    for (const child of element.children) size += child.type === 'element' ? sizes.get(child)! : 1;
    sizes.set(element, size);
  }
  return sizes;
}

function cut(children: readonly (RootContent | ElementContent)[], sizes: Map<Element, number>, most: number, tableParent: boolean): TreePiece[] {
  const pieces: TreePiece[] = [];
  let nodes: ElementContent[] = [];
  let size = 0;
  const close = () => {
    if (nodes.length > 0) pieces.push({ nodes, size });
    nodes = [];
    size = 0;
  };
  for (const child of children) {
    if (child.type === 'doctype' || child.type === 'comment') continue;
    if (tableParent && child.type === 'text' && child.value.trim() === '') continue;
    const childSize = child.type === 'element' ? sizes.get(child)! : 1;
    if (child.type === 'element' && childSize > most && child.children.length > 0) {
      close();
      pieces.push({ element: child, pieces: cut(child.children, sizes, most, TABLE_PARTS.has(child.tagName)), size: 1 });
      continue;
    }
    if (size > 0 && size + childSize > most) close();
    nodes.push(child as ElementContent);
    size += childSize;
  }
  close();
  return pieces;
}

/** The tree's pieces, or null when it is small enough to draw at once. */
export function treePieces(tree: Root, most = PIECE_NODES): TreePiece[] | null {
  if (measureTree(tree).size <= most) return null;
  return cut(tree.children, elementSizes(tree), most, false);
}
