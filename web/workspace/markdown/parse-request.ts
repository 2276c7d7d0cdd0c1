// What the page asks the markdown thread to parse, and the thread's answers: a block's tree, the
// rows of one chunk of a long table under its head (as a root holding them), a run of a long list's
// items, or what a block holds that reaches other blocks (document-facts.ts). Null when the text
// cannot be drawn from a tree: its parse failed or ran out of time. The page sends requests in
// batches and the thread answers them in order, several at a time, a big tree in parts of its own
// (tree-parts.ts). The parser itself stays out of this file, so that the page can speak to the
// thread without loading it.
import type { Root } from 'hast';

import type { TreePart } from './tree-parts';

/**
 * What a block of a longer text takes from the rest of it: the definitions it may use, as lines the
 * parser reads before the block, and the footnotes called before it (how many, and the number of
 * each it may call). A block with a context is drawn without the footnotes' section, which is drawn
 * once for the whole text.
 */
export interface ParseContext {
  definitions: string;
  footnotes?: { before: number; numbers: [string, number][] };
}

export type ParseRequest =
  | { kind: 'block'; source: string; context?: ParseContext }
  /** The body rows of one chunk of a long table, under its head. */
  | { kind: 'rows'; head: string; rows: string; context?: ParseContext }
  /** A run of a long list's items: the list they make, numbered from `start`, loose or tight as the whole list. */
  | { kind: 'items'; items: string; start: number | null; loose: boolean; context?: ParseContext }
  /** What definitions the text holds (facts.ts). */
  | { kind: 'definitions'; source: string }
  /** Which footnotes the text calls, in order (facts.ts). */
  | { kind: 'calls'; source: string; context: ParseContext }
  /** The footnotes' section of a text: the definitions in `sources`, for the footnotes called in order. */
  | { kind: 'footnotes'; sources: string; calls: string[]; context: ParseContext };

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

/** A context as text: the same for the same context. */
export const contextKey = (context: ParseContext | undefined) =>
  context ? `${context.definitions}\0${context.footnotes ? `${context.footnotes.before}\0${context.footnotes.numbers.join('\0')}` : ''}` : '';

/** The key of a request's answer. */
export function requestKey(request: ParseRequest): string {
  switch (request.kind) {
    case 'block':
      return request.context ? `c\0${contextKey(request.context)}\0${request.source}` : `b\0${request.source}`;
    case 'rows':
      return `r\0${contextKey(request.context)}\0${request.head}\0${request.rows}`;
    case 'items':
      return `i\0${contextKey(request.context)}\0${request.start}\0${request.loose}\0${request.items}`;
    case 'definitions':
      return `d\0${request.source}`;
    case 'calls':
      return `k\0${contextKey(request.context)}\0${request.source}`;
    case 'footnotes':
      return `f\0${contextKey(request.context)}\0${request.calls.join('\0')}\0${request.sources}`;
  }
}

/** The characters of markdown a request parses; its cost grows with them. */
export function requestCharacters(request: ParseRequest): number {
  const context = 'context' in request && request.context ? request.context.definitions.length : 0;
  switch (request.kind) {
    case 'rows':
      return context + request.head.length + 1 + request.rows.length;
    case 'items':
      return context + request.items.length;
    case 'footnotes':
      return context + request.sources.length + request.calls.length;
    default:
      return context + request.source.length;
  }
}
