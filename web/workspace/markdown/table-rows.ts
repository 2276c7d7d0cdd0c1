// The body rows of one chunk of a long table, parsed under the table's head into the rendered
// tree's rows (hast `tr` elements) as plain data: the same parse a whole block gets, so a chunk
// parsed on the table-rows thread draws exactly as it would on the page. Raw HTML is dropped, as
// the block renderer skips it.
import type { Element, Nodes, Root } from 'hast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { toHast } from 'mdast-util-to-hast';

import { gfmSyntax } from './gfm-extensions';
import { nestsTooDeep } from './markdown-nesting';

const parseOptions = { extensions: gfmSyntax.micromarkExtensions, mdastExtensions: gfmSyntax.fromMarkdownExtensions };

// Source positions are of no use to the drawing and would double what crosses between threads.
function withoutPositions(tree: Nodes): void {
  const pending: Nodes[] = [tree];
  while (pending.length > 0) {
    const node = pending.pop()!;
    delete node.position;
    if ('children' in node) pending.push(...node.children);
  }
}

/**
 * The rows `rows` (markdown body rows) give under `head` (header and delimiter rows). Throws when a
 * row nests too deep to parse; nothing spans two rows, so each row is checked on its own.
 */
export function parseTableRows(head: string, rows: string): Element[] {
  if (rows.split('\n').some((row) => nestsTooDeep(row))) throw new RangeError('a table row nests too deep to parse');
  const tree = toHast(fromMarkdown(`${head}\n${rows}`, parseOptions)) as Root;
  const table = tree.children.find((node): node is Element => node.type === 'element' && node.tagName === 'table');
  const body = table?.children.find((node): node is Element => node.type === 'element' && node.tagName === 'tbody');
  const parsed = (body?.children ?? []).filter((node): node is Element => node.type === 'element' && node.tagName === 'tr');
  for (const row of parsed) withoutPositions(row);
  return parsed;
}

export type TableRowsRequest = { kind: 'parse'; id: number; head: string; rows: string } | { kind: 'cancel'; id: number };
/** The parsed rows, or null when the parse failed. */
export interface TableRowsAnswer {
  id: number;
  rows: Element[] | null;
}

/**
 * The table-rows thread's work: chunks parsed in the order asked, one a task, so that a cancel that
 * arrives meanwhile is seen before the next parse. Gives the function that takes each request.
 */
export function createTableRowsQueue(answer: (reply: TableRowsAnswer) => void): (request: TableRowsRequest) => void {
  const queue = new Map<number, { head: string; rows: string }>();
  let scheduled = false;
  const schedule = () => {
    if (scheduled || queue.size === 0) return;
    scheduled = true;
    setTimeout(parseNext, 0);
  };
  function parseNext() {
    scheduled = false;
    const next = queue.entries().next();
    if (next.done) return;
    const [id, chunk] = next.value;
    queue.delete(id);
    let rows: Element[] | null;
    try {
      rows = parseTableRows(chunk.head, chunk.rows);
    } catch {
      rows = null;
    }
    answer({ id, rows });
    schedule();
  }
  return (request) => {
    if (request.kind === 'cancel') queue.delete(request.id);
    else queue.set(request.id, { head: request.head, rows: request.rows });
    schedule();
  };
}
