// What the page asks the markdown thread to parse, and the thread's answers: a block's tree, or the
// rows of one chunk of a long table under its head (as a root holding them). Null when the text
// cannot be drawn from a tree: its parse failed or ran out of time. The page sends requests in
// batches and the thread answers them in order, several at a time, a big tree in parts of its own
// (tree-parts.ts). The parser itself stays out of this file, so that the page can speak to the
// thread without loading it.
import type { Root } from 'hast';

import type { TreePart } from './tree-parts';

export type ParseRequest = { kind: 'block'; source: string } | { kind: 'rows'; head: string; rows: string };
export type ParsedTree = Root | null;

export type ParseMessage = { id: number } & ParseRequest;
/** A whole answer, or a part of a big tree (`last` on the part that completes it). */
export type ParseAnswer = { id: number; tree: ParsedTree } | { id: number; part: TreePart; last: boolean };
/** The page's message to the thread: requests to parse in this order. */
export interface ParseBatch {
  batch: ParseMessage[];
}
/** The thread's message to the page: the answers of the batch done since its last message. */
export interface ParseAnswers {
  answers: ParseAnswer[];
}
/** The thread's first message, once the parser is loaded and it can take work. */
export interface ThreadReady {
  ready: true;
}
export type ThreadMessage = ParseAnswers | ThreadReady;

/** The key of a request's answer. */
export const requestKey = (request: ParseRequest) => (request.kind === 'block' ? `b\0${request.source}` : `r\0${request.head}\0${request.rows}`);

/** The characters of markdown a request parses; its cost grows with them. */
export const requestCharacters = (request: ParseRequest) => (request.kind === 'block' ? request.source.length : request.head.length + 1 + request.rows.length);
