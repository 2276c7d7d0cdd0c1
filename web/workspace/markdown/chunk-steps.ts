// The chunks of a long table or list, parsed on the markdown thread and drawn through the drawing
// queue: each chunk's answer is kept as it comes, and drawing a chunk with the search's query is a
// step of its own, as many a frame as the queue's budget allows.
import type { Element } from 'hast';
import { useEffect, useReducer, useRef, useState } from 'react';

import { drawingQueue, type QueuedDrawing } from './drawing-queue';
import { markdownParser, type ParseTicket } from './markdown-parse-client';
import type { ParsedTree, ParseRequest } from './parse-request';
import { measureTree } from './tree-depth';

/** A chunk's nodes and the cost of drawing them, or the fault that keeps them from being drawn (drawn by the block's error boundary). */
export type ParsedChunk = { nodes: Element[]; cost: number } | Error;

const parsedChunk = (tree: ParsedTree): ParsedChunk => (tree ? { nodes: tree.children as Element[], cost: measureTree(tree).cost } : new RangeError('a chunk that cannot be drawn'));

/**
 * The parsed nodes of each chunk, in the chunks' order, undefined while a chunk's first parse is
 * out; those parsed before (the table opened again) at once. While a streamed reply adds to a
 * chunk, its previous nodes stay until the new parse arrives; a chunk changed otherwise waits for
 * its own. The answers of a frame come in one
 * update: each is put in place in the one list, which is not copied for each. `request` gives a
 * chunk's request by its text and place; what else it reads stays the same while the chunks are
 * drawn (a new table head, list or context draws them anew).
 */
export function useParsedChunks(texts: readonly string[], request: (text: string, index: number) => ParseRequest, soon: (index: number) => boolean): (ParsedChunk | undefined)[] {
  const [parsed] = useState<(ParsedChunk | undefined)[]>(() =>
    texts.map((text, index) => {
      const kept = markdownParser().cached(request(text, index));
      return kept === undefined ? undefined : parsedChunk(kept);
    }),
  );
  // The text each chunk's nodes were parsed from.
  const [parsedTexts] = useState(() => texts.slice());
  const [, answered] = useReducer((count: number) => count + 1, 0);
  const asked = useRef(new Map<number, { text: string; ticket: ParseTicket | null }>());
  useEffect(() => {
    const parser = markdownParser();
    texts.forEach((text, index) => {
      const previous = asked.current.get(index);
      if (previous?.text === text) return;
      previous?.ticket?.cancel('superseded');
      const asking = request(text, index);
      const answer = (tree: ParsedTree) => {
        parsed[index] = parsedChunk(tree);
        parsedTexts[index] = text;
        answered();
      };
      const kept = parser.cached(asking);
      if (kept !== undefined && previous === undefined) {
        asked.current.set(index, { text, ticket: null });
        if (parsed[index] === undefined) answer(kept);
        return;
      }
      // An answer only keeps the nodes; drawing them is a step of its own (`useChunkSteps`).
      asked.current.set(index, { text, ticket: parser.parse(asking, answer, { cost: 0 }) });
    });
    // The nodes first drawn from kept answers are read once; later answers come through `answer`.
  }, [texts]);
  // Chunks near the view, or holding a hit of the search, are parsed before the others.
  useEffect(() => {
    for (const [index, { ticket }] of asked.current) ticket?.setInView(soon(index));
  });
  useEffect(() => {
    const requests = asked.current;
    return () => {
      for (const request of requests.values()) request.ticket?.cancel('left');
      requests.clear();
    };
  }, []);
  const goesOn = (text: string, index: number) => text === parsedTexts[index] || text.startsWith(parsedTexts[index]!);
  return texts.map((text, index) => (parsed[index] !== undefined && goesOn(text, index) ? parsed[index] : undefined));
}

/**
 * The query each chunk is drawn with, undefined while it is not drawn: each parsed chunk that is
 * wanted and not yet drawn with the query is a step of the drawing queue, in order, so a frame draws
 * as many as its budget allows.
 */
export function useChunkSteps(parsed: readonly (ParsedChunk | undefined)[], wanted: (index: number) => boolean, query: string, inView: boolean): readonly (string | undefined)[] {
  const [marked, setMarked] = useState<readonly (string | undefined)[]>([]);
  const latest = useRef(marked);
  latest.current = marked;
  const queued = useRef(new Map<number, { query: string; job: QueuedDrawing }>());
  useEffect(() => {
    const jobs = queued.current;
    for (let index = 0; index < parsed.length; index += 1) {
      const job = jobs.get(index);
      if (parsed[index] === undefined || latest.current[index] === query || !wanted(index)) continue;
      if (job?.query === query) continue;
      job?.job.cancel();
      const rows = parsed[index];
      const cost = rows && !(rows instanceof Error) ? rows.cost : 1;
      jobs.set(index, {
        query,
        job: drawingQueue().add({
          cost,
          run: () => {
            jobs.delete(index);
            setMarked((list) => {
              const next = list.slice();
              next[index] = query;
              return next;
            });
          },
        }, inView),
      });
    }
    for (const { job } of jobs.values()) job.setInView(inView);
  });
  useEffect(() => {
    const jobs = queued.current;
    return () => {
      for (const { job } of jobs.values()) job.cancel();
      jobs.clear();
    };
  }, []);
  return marked;
}
