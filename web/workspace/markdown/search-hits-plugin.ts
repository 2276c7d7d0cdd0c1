// Marks the conversation search's hits in a rendered markdown tree: every text node, wherever it
// sits (links, inline code, code blocks, highlight spans), is cut into hits and the text between.
import type { Element, ElementContent, Root, Text } from 'hast';

import { splitHighlights } from '../search/highlights';

type Parent = Root | Element;

function markText(node: Text, query: string): ElementContent[] {
  return splitHighlights(node.value, query).map((piece): ElementContent =>
    piece.hit
      ? { type: 'element', tagName: 'mark', properties: { className: ['search-highlight'] }, children: [{ type: 'text', value: piece.text }] }
      : { type: 'text', value: piece.text },
  );
}

// Iterative, with its own list of parents still to visit: the tree's depth comes from the text.
function walk(tree: Root, query: string): void {
  const pending: Parent[] = [tree];
  while (pending.length > 0) {
    const parent = pending.pop()!;
    const children: (Root['children'][number])[] = [];
    for (const child of parent.children) {
      if (child.type === 'text' && child.value !== '') for (const piece of markText(child, query)) children.push(piece);
      else {
        if (child.type === 'element') pending.push(child);
        children.push(child);
      }
    }
    parent.children = children as Parent['children'];
  }
}

export function searchHitsPlugin(options: { query: string }) {
  return (tree: Root) => {
    if (options.query.trim() !== '') walk(tree, options.query);
  };
}
