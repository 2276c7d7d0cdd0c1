// The markdown thread's work on what reaches across a text's blocks (markdown-document.ts): the
// definitions a block holds, the footnotes it calls, the footnotes' section of the whole text, and
// a run of a long list's items. Each is read by the parser, as a block is.
import type { Element, Root } from 'hast';
import type { Definition, FootnoteDefinition, FootnoteReference, List, Nodes, Root as MarkdownRoot, RootContent } from 'mdast';

import { factsTree, type LinkDefinition } from './document-facts';
import { labelCase } from './reference-words';
import type { ParseContext } from './parse-request';
import { drawnTree, limitMarkdownDepth, parseMarkdown } from './markdown-tree';

// What a definition line holds is written as character references, which the parser reads back
// to the same text wherever it stands.
const referenced = (text: string) => text.replace(/[<>\\&"\n\r]/g, (character) => `&#${character.charCodeAt(0)};`);

/** The nodes of a tree in the order they are drawn; `skip` keeps a node's children out. */
function* inOrder(tree: MarkdownRoot, skip: (node: Nodes) => boolean = () => false): Generator<Nodes> {
  const pending: Nodes[] = [tree];
  while (pending.length > 0) {
    const node = pending.pop()!;
    yield node;
    if ('children' in node && !skip(node)) for (let index = node.children.length - 1; index >= 0; index -= 1) pending.push(node.children[index]!);
  }
}

const firstWord = (id: string) => labelCase(id.split(' ', 1)[0]!);

/** The definitions a text holds, each as a line that defines the same. */
export function definitionFacts(source: string): Root {
  const links: LinkDefinition[] = [];
  const footnotes: LinkDefinition[] = [];
  const markdown = parseMarkdown(source);
  const empty = markdown.children.every((node) => node.type === 'definition' || node.type === 'footnoteDefinition');
  for (const node of inOrder(markdown)) {
    if (node.type === 'definition') {
      const title = node.title === null || node.title === undefined ? '' : ` "${referenced(node.title)}"`;
      links.push({ id: labelCase(node.identifier), word: firstWord(node.identifier), line: `[${node.identifier}]: <${referenced(node.url)}>${title}` });
    } else if (node.type === 'footnoteDefinition') {
      const id = labelCase(node.identifier);
      footnotes.push({ id, word: `^${id}`, line: `[^${node.identifier}]: -` });
    }
  }
  return factsTree({ definitions: { links, footnotes, empty } });
}

/** The footnotes a text calls outside footnote definitions, in order: its own calls. */
export function callFacts(source: string, context: ParseContext): Root {
  const markdown = parseMarkdown(source, context);
  // The tree is drawn no deeper than the page draws, and a call cut off there is not drawn.
  limitMarkdownDepth(markdown);
  const calls: string[] = [];
  for (const node of inOrder(markdown, (skipped) => skipped.type === 'footnoteDefinition')) if (node.type === 'footnoteReference') calls.push(node.identifier.toUpperCase());
  return factsTree({ calls });
}

/** The footnotes' section of a whole text: the definitions its blocks `sources` hold, for the footnotes called in order. */
export function footnotesSection(sources: string, calls: readonly string[], context: ParseContext): Root {
  const definitions: (Definition | FootnoteDefinition)[] = [];
  for (const node of inOrder(parseMarkdown(sources, context))) if (node.type === 'definition' || node.type === 'footnoteDefinition') definitions.push(node);
  const called: FootnoteReference[] = calls.map((id) => ({ type: 'footnoteReference', identifier: id, label: id }));
  const tree = drawnTree({ type: 'root', children: [...definitions, { type: 'paragraph', children: called }] });
  const section = tree.children.at(-1);
  return { type: 'root', children: section?.type === 'element' && section.tagName === 'section' ? [section] : [] };
}

/** A run of a long list's items, as the list they make: numbered from `start`, loose when the whole list is. */
export function listItemsTree(items: string, start: number | null, loose: boolean, context?: ParseContext): Root {
  const markdown = parseMarkdown(items, context);
  const list = markdown.children.find((node): node is List => node.type === 'list');
  if (list) {
    if (loose) list.spread = true;
    if (list.ordered) list.start = start;
  }
  markdown.children = markdown.children.filter((node: RootContent) => node === list || node.type === 'definition');
  const tree = drawnTree(markdown, context);
  return { type: 'root', children: tree.children.filter((node): node is Element => node.type === 'element') };
}
