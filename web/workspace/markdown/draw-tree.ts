// Draws a parsed markdown tree (from the markdown thread) with the page's components, the search's
// hits marked into a copy: the tree itself is kept for the next query.
import type { Root } from 'hast';
import { toJsxRuntime } from 'hast-util-to-jsx-runtime';
import type { ReactNode } from 'react';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import type { Components } from 'react-markdown';

import { searchHitsPlugin } from './search-hits-plugin';

export function drawTree(tree: Root, searchQuery: string, components: Components): ReactNode {
  const marked = searchQuery.trim() !== '';
  const drawn = marked ? structuredClone(tree) : tree;
  if (marked) searchHitsPlugin({ query: searchQuery })(drawn);
  return toJsxRuntime(drawn, { Fragment, jsx, jsxs, components, ignoreInvalidStyle: true, passKeys: true, passNode: true });
}
