// The body rows of one chunk of a long table, parsed under the table's head into the rendered
// tree's rows (hast `tr` elements): the same parse a whole block gets, so a chunk draws exactly as
// it would inside its block.
import type { Element } from 'hast';

import { markdownTree } from './markdown-tree';
import type { ParseContext } from './parse-request';

/** The rows `rows` (markdown body rows) give under `head` (header and delimiter rows). */
export function parseTableRows(head: string, rows: string, context?: ParseContext): Element[] {
  const tree = markdownTree(`${head}\n${rows}`, context);
  const table = tree.children.find((node): node is Element => node.type === 'element' && node.tagName === 'table');
  const body = table?.children.find((node): node is Element => node.type === 'element' && node.tagName === 'tbody');
  return (body?.children ?? []).filter((node): node is Element => node.type === 'element' && node.tagName === 'tr');
}
