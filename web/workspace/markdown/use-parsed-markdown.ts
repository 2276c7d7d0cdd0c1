// A markdown text's tree, from the markdown thread (markdown-parse-client.ts). While a changed
// text's parse is out, the tree of the text before stays if the new text goes on from it (a
// streamed block keeps its formatting between deltas); any other text is drawn without it. An
// answer for a text that has changed since is dropped. A text in view is parsed before those out of
// view.
import type { Root } from 'hast';
import { useEffect, useMemo, useRef, useState } from 'react';

import { markdownParser, type ParseTicket } from './markdown-parse-client';
import { requestKey, type ParsedTree, type ParseRequest } from './parse-request';
import { measureTree, TREE_DEPTH_LIMIT, withinDepthLimit } from './tree-depth';

export interface ParsedMarkdown {
  /** The tree to draw; null when the text is drawn as it is. */
  tree: Root | null;
  /** Whether the text's own parse is still out (the tree, if any, is of an earlier text). */
  pending: boolean;
}

/** The thread's tree is outside data too: the page draws it only as deep as it can. */
export const drawable = (tree: ParsedTree): Root | null => (tree && measureTree(tree).depth > TREE_DEPTH_LIMIT ? withinDepthLimit(tree) : tree);

interface Answer {
  /** The key of the request the tree answers; undefined before any answer. */
  source: string | undefined;
  /** The text it parsed (`requestText`). */
  text: string;
  tree: Root | null;
}

const NO_ANSWER: Answer = { source: undefined, text: '', tree: null };

/**
 * What of a request grows as its text streams: a block's source, a chunk's rows or items, the
 * footnotes' definitions. The rest (a table's head, a list's numbering, the definitions a block may
 * use) comes from the same text.
 */
function requestText(request: ParseRequest): string {
  switch (request.kind) {
    case 'rows':
      return `${request.head}\n${request.rows}`;
    case 'items':
      return request.items;
    case 'footnotes':
      return request.sources;
    default:
      return request.source;
  }
}

/** The tree of the request (a block's, or what it reads as); null asks nothing. Keyed by the request's key. */
export function useParsedMarkdown(request: ParseRequest | null, inView = false): ParsedMarkdown {
  const parser = markdownParser();
  const source = useMemo(() => (request ? requestKey(request) : null), [request]);
  const text = useMemo(() => (request ? requestText(request) : ''), [request]);
  const keptAnswer = (): Answer | null => {
    const kept = request === null ? undefined : parser.cached(request);
    return kept === undefined ? null : { source: source!, text, tree: drawable(kept) };
  };
  const [answer, setAnswer] = useState<Answer>(() => keptAnswer() ?? NO_ANSWER);
  let current = answer;
  if (source !== null && answer.source !== source) {
    // A text parsed before is drawn at once (one more render of this block only); the tree of a
    // text it does not go on from is let go. Only a changed text is compared, as far as the tree's.
    const kept = keptAnswer() ?? (answer.tree !== null && !text.startsWith(answer.text) ? NO_ANSWER : null);
    if (kept) {
      current = kept;
      setAnswer(kept);
    }
  }
  const settled = source === null || current.source === source;
  const ticket = useRef<ParseTicket | null>(null);
  const seen = useRef(inView);
  useEffect(() => {
    seen.current = inView;
    ticket.current?.setInView(inView);
  }, [inView]);
  // Declared before the parse: on unmount its clean-up runs first and tells the parse the block left.
  const left = useRef(false);
  useEffect(() => {
    left.current = false;
    return () => {
      left.current = true;
    };
  }, []);
  useEffect(() => {
    if (settled || source === null || request === null) return undefined;
    const asked = parser.parse(request, (tree) => setAnswer({ source, text, tree: drawable(tree) }), { inView: seen.current });
    ticket.current = asked;
    return () => {
      ticket.current = null;
      asked.cancel(left.current ? 'left' : 'superseded');
    };
  }, [parser, settled, source]);
  if (source === null) return { tree: null, pending: false };
  return { tree: current.tree, pending: !settled };
}
