// A markdown block parsed into the tree the page draws (hast), as plain data that can cross between
// threads: GitHub-flavoured markdown, raw HTML dropped, link and image addresses made safe, fenced
// code highlighted for the language it names (no guessing); a block of a longer text read with what
// it takes from the rest (parse-request.ts). Run on the markdown thread
// (markdown-parse-client.ts), or on the page for a small block where no thread can start: the
// parser's cost can grow with the square of the text.
import type { Element, Nodes, Root } from 'hast';
import { urlAttributes } from 'html-url-attributes';
import type { List, Nodes as MarkdownNodes, Parent as MarkdownParent, PhrasingContent, Root as MarkdownRoot } from 'mdast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { defaultHandlers, toHast, type Handler, type Handlers } from 'mdast-util-to-hast';
import { defaultUrlTransform } from 'react-markdown';

import codeHighlight from './code-highlight';
import { fencedCodeTree } from './fenced-code';
import { gfmSyntax } from './gfm-extensions';
import type { ParseContext } from './parse-request';
import { TREE_DEPTH_LIMIT, withinDepthLimit } from './tree-depth';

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
      for (const child of node.children) pending.push(child);
    }
  }
}

function safeAddresses(element: Element): void {
  for (const [name, tags] of Object.entries(urlAttributes as Attributes)) {
    if (!Object.hasOwn(element.properties, name)) continue;
    if (tags === null || tags.includes(element.tagName)) element.properties[name] = defaultUrlTransform(String(element.properties[name] || ''));
  }
}

/**
 * What a markdown subtree reads as: its text (code and inline code included, raw HTML dropped),
 * with its images and links kept, each link around its own text. Iterative.
 */
function markdownLeaves(nodes: readonly MarkdownNodes[], inLink = false): PhrasingContent[] {
  const leaves: PhrasingContent[] = [];
  const addText = (value: string) => {
    const last = leaves.at(-1);
    if (last?.type === 'text') last.value += value;
    else if (value !== '') leaves.push({ type: 'text', value });
  };
  const pending = [...nodes].reverse();
  while (pending.length > 0) {
    const node = pending.pop()!;
    if (node.type === 'text' || node.type === 'inlineCode' || node.type === 'code') addText(node.value);
    else if (node.type === 'break') addText('\n');
    else if (node.type === 'image' || node.type === 'imageReference') {
      if (inLink || node.type === 'imageReference') addText(node.alt ?? '');
      else leaves.push({ ...node });
    } else if (node.type === 'link' && !inLink) leaves.push({ ...node, children: markdownLeaves(node.children, true) });
    else if ('children' in node) for (let index = node.children.length - 1; index >= 0; index -= 1) pending.push(node.children[index]!);
  }
  return leaves;
}

/**
 * Keeps the markdown tree within the depth the page draws before it is turned into the drawn tree,
 * whose making follows it one call deeper per level: below the limit a node is replaced by what it
 * reads as, in a paragraph where a block is expected.
 */
export function limitMarkdownDepth(tree: MarkdownRoot): void {
  const pending: [MarkdownParent, number][] = [[tree, 0]];
  while (pending.length > 0) {
    const [parent, depth] = pending.pop()!;
    // A list's items and a table's rows and cells keep their places: only what they hold is replaced.
    if (depth + 1 < TREE_DEPTH_LIMIT || parent.type === 'list' || parent.type === 'table' || parent.type === 'tableRow') {
      for (const child of parent.children) if ('children' in child) pending.push([child, depth + 1]);
      continue;
    }
    const link = parent.type === 'link' || parent.type === 'linkReference';
    const phrasing = link || parent.type === 'paragraph' || parent.type === 'heading' || parent.type === 'tableCell' || parent.type === 'emphasis' || parent.type === 'strong' || parent.type === 'delete';
    const leaves = markdownLeaves(parent.children, link);
    (parent as MarkdownParent).children = (phrasing ? leaves : [{ type: 'paragraph', children: leaves }]) as MarkdownParent['children'];
  }
}

/**
 * Whether a list is loose: said by the list, or by any of its items. The converter's own item
 * handler asks this of the whole list for every item, which costs the square of a long list's
 * length; here it is worked out once a list, and the item handler is shown a list that says it.
 */
function itemHandler(): Handler {
  const loose = new WeakMap<List, boolean>();
  const looseList = (list: List) => {
    let known = loose.get(list);
    if (known === undefined) {
      known = Boolean(list.spread) || list.children.some((item) => (item.spread ?? item.children.length > 1) === true);
      loose.set(list, known);
    }
    return known;
  };
  return (state, node, parent) => defaultHandlers.listItem(state, node, parent?.type === 'list' ? { type: 'list', spread: looseList(parent), children: [] } : parent);
}

/**
 * Calls the footnotes as the blocks before left them: the footnotes they called count before this
 * block's, and one they called keeps its number.
 */
function footnotesCalledBefore(before: NonNullable<ParseContext['footnotes']>): Handler {
  let seeded = false;
  return (state, node) => {
    if (!seeded) {
      seeded = true;
      const order = state.footnoteOrder;
      for (let index = 0; index < before.before; index += 1) order.push(`\0${index}`);
      for (const [id, number] of before.numbers) {
        order[number - 1] = id;
        state.footnoteCounts.set(id, 1);
      }
    }
    return defaultHandlers.footnoteReference(state, node);
  };
}

/** The markdown tree of a text, read after the definitions its context gives. */
export function parseMarkdown(source: string, context?: ParseContext): MarkdownRoot {
  return fromMarkdown(context ? `${context.definitions}\n\n${source}` : source, parseOptions);
}

/**
 * The tree the page draws of a markdown tree, no deeper than the page draws. A block of a longer
 * text (one with a context) leaves out the footnotes' section: it is drawn once, after the last block.
 */
export function drawnTree(markdown: MarkdownRoot, context?: ParseContext): Root {
  limitMarkdownDepth(markdown);
  const handlers: Handlers = { listItem: itemHandler() };
  if (context?.footnotes) handlers.footnoteReference = footnotesCalledBefore(context.footnotes);
  const tree = toHast(markdown, { allowDangerousHtml: true, handlers }) as Root;
  const last = tree.children.at(-1);
  if (context && last?.type === 'element' && last.tagName === 'section' && last.properties.dataFootnotes !== undefined) tree.children.splice(-2, 2);
  tidy(tree);
  withinDepthLimit(tree);
  codeHighlight()(tree);
  return tree;
}

/** The tree of a markdown text as the page draws it, no deeper than the page draws. */
export function markdownTree(source: string, context?: ParseContext): Root {
  return drawnTree(fencedCodeTree(source) ?? parseMarkdown(source, context), context);
}
