// What the page asks the markdown thread to parse, and the thread's answer: a block's tree, or the
// rows of one chunk of a long table under its head (as a root holding them). Null when the text
// cannot be drawn from a tree: it nests too deep, or its parse failed. The parser itself stays out
// of this file, so that the page can speak to the thread without loading it.
import type { Root } from 'hast';

export type ParseRequest = { kind: 'block'; source: string } | { kind: 'rows'; head: string; rows: string };
export type ParsedTree = Root | null;

export type ParseMessage = { id: number } & ParseRequest;
export interface ParseAnswer {
  id: number;
  tree: ParsedTree;
}

/** The characters a request stands for, and the key of its answer. */
export const requestKey = (request: ParseRequest) => (request.kind === 'block' ? `b\0${request.source}` : `r\0${request.head}\0${request.rows}`);
