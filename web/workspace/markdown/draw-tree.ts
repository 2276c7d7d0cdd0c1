// Draws a parsed markdown tree (from the markdown thread) with the page's components, the search's
// hits marked into a copy: the tree itself is kept for the next query.
import type { ElementContent, Root } from 'hast';
import { toJsxRuntime } from 'hast-util-to-jsx-runtime';
import { createElement, type ReactNode } from 'react';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import type { Components } from 'react-markdown';

import { memoLocalised } from '../../shell/localised-memo';
import { searchHitsPlugin } from './search-hits-plugin';

export function drawTree(tree: Root, searchQuery: string, components: Components): ReactNode {
  const marked = searchQuery.trim() !== '';
  const drawn = marked ? structuredClone(tree) : tree;
  if (marked) searchHitsPlugin({ query: searchQuery })(drawn);
  return toJsxRuntime(drawn, { Fragment, jsx, jsxs, components, ignoreInvalidStyle: true, passKeys: true, passNode: true });
}

/** Nodes of a tree drawn together as one step of a bigger tree's drawing. */
export const NodesPiece = memoLocalised(function NodesPiece({ nodes, searchQuery, components }: { nodes: ElementContent[]; searchQuery: string; components: Components }) {
  return drawTree({ type: 'root', children: nodes }, searchQuery, components);
});

/** A drawing step's pending mark: valid inside any element, a list or a table part too. */
export const PendingMark = () => createElement('template', { 'data-markdown-pending': '' });
