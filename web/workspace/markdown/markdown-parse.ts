// What the page asks the markdown thread to parse, and the thread's answer: a block's tree, or the
// rows of one chunk of a long table under its head (as a root holding them). Null when the text
// cannot be drawn from a tree: it nests too deep, or its parse failed.
import type { Element, Root } from 'hast';

import { markdownTree } from './markdown-tree';
import { parseTableRows } from './table-rows';

export type ParseRequest = { kind: 'block'; source: string } | { kind: 'rows'; head: string; rows: string };
export type ParsedTree = Root | null;

export type ParseMessage = { id: number } & ParseRequest;
export interface ParseAnswer {
  id: number;
  tree: ParsedTree;
}

/** The request's work, done where it is called: on the markdown thread, or in tests. */
export function parseRequest(request: ParseRequest): ParsedTree {
  try {
    if (request.kind === 'block') return markdownTree(request.source);
    const rows = parseTableRows(request.head, request.rows);
    return rows && { type: 'root', children: rows satisfies Element[] };
  } catch {
    // A parse that overflows the stack or fails otherwise leaves the text to be drawn as it is.
    return null;
  }
}

/** The characters a request stands for, and the key of its answer. */
export const requestKey = (request: ParseRequest) => (request.kind === 'block' ? `b\0${request.source}` : `r\0${request.head}\0${request.rows}`);
