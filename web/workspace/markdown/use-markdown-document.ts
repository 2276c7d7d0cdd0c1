// A drawn text's blocks, cut from where its last version's cut can go on (markdown-blocks.ts), with
// what each takes from the rest of the text (markdown-document.ts). What the document asks the
// markdown thread is asked ahead of the blocks' own parses, which wait for it; a question no longer
// asked is let go, and all of them when the text leaves the page. A text that is not a version of
// the one drawn (neither goes on from the other) is read anew, keeping nothing of it.
import { useEffect, useMemo, useReducer, useRef, useState } from 'react';

import { keepNewest } from '../../shell/live/newest-kept';

import { splitBlocks, type BlockSplit } from './markdown-blocks';
import { MarkdownDocument, type DocumentView } from './markdown-document';
import { markdownParser, type ParseTicket } from './markdown-parse-client';
import { requestKey, type ParsedTree, type ParseRequest } from './parse-request';

/**
 * The splits of the last few long texts that left the page, by their texts: a reply opened again is
 * not cut again. A text is kept as it left, never at each version of a streamed one.
 */
const KEPT_SPLITS = 4;
const KEPT_LENGTH = 16_000;
const keptSplits = new Map<string, BlockSplit>();

function keepSplit(split: BlockSplit | null) {
  if (split && split.text.length >= KEPT_LENGTH) keepNewest(keptSplits, split.text, split, KEPT_SPLITS);
}

/** Whether the text was cut before, and its split kept. */
export const splitKept = (text: string): boolean => keptSplits.has(text);

/**
 * How many of the latest splits a drawn text goes on from. Two versions can be drawn by turns: a
 * reloaded snapshot's, drawn in a transition that the stream's next delta sets aside, and the
 * stream's own, a few deltas behind it. Going on from the last split alone, each turn would cut the
 * whole text again.
 */
const RECENT_SPLITS = 3;

export interface DrawnDocument extends DocumentView {
  /** Counts the texts drawn that were not versions of the one before: all drawn for that one goes. */
  readonly lineage: number;
}

/**
 * Whether a text and the furthest version drawn are versions of one text: one begins with the
 * other. Their first `same` characters are known to be the same: only those after are compared.
 */
function versionsOfOne(text: string, furthest: string, same: number): boolean {
  const end = Math.min(text.length, furthest.length);
  return text === furthest || text.slice(same, end) === furthest.slice(same, end);
}

export function useMarkdownDocument(text: string): DrawnDocument {
  const [recent] = useState(() => new Map<BlockSplit, BlockSplit>());
  // The furthest version of the text drawn (each drawn version begins it), the lineage, and what
  // the document knows of that text.
  const [line] = useState(() => ({ furthest: text, lineage: 0, document: new MarkdownDocument() }));
  // The answers of the questions asked, by their keys; a new answer draws the text again.
  const [answers] = useState(() => new Map<string, ParsedTree>());
  const split = useMemo(() => {
    const next = (recent.size === 0 ? keptSplits.get(text) : undefined) ?? splitBlocks(text, [...recent.values()].reverse());
    // A split that went on from an earlier version has its text up to its kept blocks' end.
    const same = next.kept > 0 ? next.blocks[next.kept]!.start : 0;
    if (!versionsOfOne(text, line.furthest, same)) {
      line.lineage += 1;
      line.document = new MarkdownDocument();
      line.furthest = text;
      answers.clear();
      recent.clear();
    } else if (text.length > line.furthest.length) line.furthest = text;
    keepNewest(recent, next, next, RECENT_SPLITS);
    return next;
  }, [recent, line, answers, text]);
  useEffect(() => () => keepSplit([...recent.values()].at(-1) ?? null), [recent]);
  const { document, lineage } = line;
  const [answered, answer] = useReducer((count: number) => count + 1, 0);
  const view = useMemo(() => {
    const parser = markdownParser();
    return { ...document.view(split, (request: ParseRequest) => answers.get(requestKey(request)) ?? parser.cached(request)), lineage };
    // `answered` counts the answers come since: each is read from `answers`.
  }, [document, lineage, split, answers, answered]);

  const asked = useRef(new Map<string, ParseTicket>());
  useEffect(() => {
    const parser = markdownParser();
    const keys = new Set<string>();
    for (const request of view.asks) {
      const key = requestKey(request);
      keys.add(key);
      if (asked.current.has(key) || answers.has(key)) continue;
      asked.current.set(
        key,
        parser.parse(
          request,
          (tree) => {
            asked.current.delete(key);
            answers.set(key, tree);
            answer();
          },
          { inView: true, cost: 0 },
        ),
      );
    }
    for (const [key, ticket] of asked.current) {
      if (keys.has(key)) continue;
      ticket.cancel('superseded');
      asked.current.delete(key);
    }
    // The answers kept are those still asked about: the others are in the parser's kept trees.
    for (const key of answers.keys()) if (!keys.has(key)) answers.delete(key);
  }, [view, answers]);
  useEffect(() => {
    const tickets = asked.current;
    return () => {
      for (const ticket of tickets.values()) ticket.cancel('left');
      tickets.clear();
    };
  }, []);
  return view;
}
