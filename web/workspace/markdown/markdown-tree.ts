// A markdown block parsed into the tree the page draws (hast), as plain data that can cross between
// threads: GitHub-flavoured markdown, raw HTML dropped, link and image addresses made safe, fenced
// code highlighted for the language it names (no guessing). Run on the markdown thread
// (markdown-parse-client.ts), or on the page for a small block where no thread can start: the
// parser's cost can grow with the square of the text.
import type { Element, Nodes, Root } from 'hast';
import { urlAttributes } from 'html-url-attributes';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { toHast } from 'mdast-util-to-hast';
import { defaultUrlTransform } from 'react-markdown';

import codeHighlight from './code-highlight';
import { gfmSyntax } from './gfm-extensions';
import { TREE_DEPTH_LIMIT, treeDepth } from './tree-depth';

const parseOptions = { extensions: gfmSyntax.micromarkExtensions, mdastExtensions: gfmSyntax.fromMarkdownExtensions };

type Attributes = Record<string, readonly string[] | null>;

// Raw HTML is dropped, never shown as text; the line breaks around it stay, as in a tree drawn
// without it. Source positions are of no use to the drawing and would double what crosses between
// threads. Every address goes through the renderer's own rule: only web, mail and relative ones stay.
function tidy(tree: Root): void {
  const pending: Nodes[] = [tree];
  while (pending.length > 0) {
    const node = pending.pop()!;
    delete node.position;
    if (node.type === 'element') safeAddresses(node);
    if ('children' in node) {
      node.children = node.children.filter((child) => child.type !== 'raw') as typeof node.children;
      pending.push(...node.children);
    }
  }
}

function safeAddresses(element: Element): void {
  for (const [name, tags] of Object.entries(urlAttributes as Attributes)) {
    if (!Object.hasOwn(element.properties, name)) continue;
    if (tags === null || tags.includes(element.tagName)) element.properties[name] = defaultUrlTransform(String(element.properties[name] || ''));
  }
}

/** The tree of a markdown text as the page draws it, or null when it nests too deep to draw. */
export function markdownTree(source: string): Root | null {
  const tree = toHast(fromMarkdown(source, parseOptions), { allowDangerousHtml: true }) as Root;
  tidy(tree);
  if (treeDepth(tree) > TREE_DEPTH_LIMIT) return null;
  codeHighlight()(tree);
  return tree;
}
