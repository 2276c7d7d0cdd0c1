// A group of a reply's blocks: those that start within one drawing step's characters of the text,
// so a block stays in its group as a streamed reply grows. A long reply is drawn in windows: a group
// is put in the page only once it comes near the view (or holds a hit of the search, which is
// scrolled to), and until then holds about its height, its trees asked for all the same, a few
// groups a task after the one that draws the reply (task-slices.ts), at once when it comes near.
// Put in the page, a group stays, and out of view costs no layout (markdown.css); but while its reply
// grows, a group far from the view leaves the page again, keeping the height it had, so that every
// frame of the stream lays out no more of the page than it changed. It is put in the
// page as one step of the drawing queue: in view at once, drawn first as text while its trees
// come; otherwise only once every tree is here (or waits for an idle thread), so it is drawn from
// its trees in that one step, never first as text. A group whose trees are all kept (a
// conversation opened again) asks for nothing. A group put in the page with every tree here is drawn
// as one tree, its blocks' trees side by side as one parse of their text gives them, rather than a
// block at a time. In a long reply a new search query is marked into the groups in the page a step
// each, those in view first. A group says it is pending until it is drawn with the query, or, left
// out of the page, until its trees are here.
import type { Root, RootContent } from 'hast';
import { Fragment, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { memoLocalised } from '../../shell/localised-memo';
import { selectedRange } from '../../shell/selected-range';
import { holdsHit } from '../search/highlights';
import { blockPlan, blockRequests, inContext } from './block-plan';
import { drawingCost } from './drawing-cost';
import { drawingQueue, type QueuedDrawing } from './drawing-queue';
import type { DrawnBlock } from './markdown-document';
import { markdownParser, type ParseTicket } from './markdown-parse-client';
import { requestCharacters, requestKey, type ParseRequest } from './parse-request';
import { PIECE_COST } from './tree-pieces';
import { measureTree } from './tree-depth';
import { type SlicedJob, taskSlices } from './task-slices';
import { estimatedLines } from './text-steps';
import { useInView, useNearView } from './use-in-view';
import { drawable } from './use-parsed-markdown';

export interface BlockGroupProps {
  /** The same array while its blocks are the same. */
  blocks: readonly DrawnBlock[];
  /** The index of the first of them in the reply. */
  first: number;
  /** Whether the group's blocks are in the page. */
  inPage: boolean;
  /** Puts the group's blocks in the page. */
  put: (first: number) => void;
  /**
   * Told, by the group's first block, when a group in the page goes far from the view, and when it
   * comes back near or leaves the page (null). `leave` says whether the group may leave the page now
   * and, if it may, readies it to.
   */
  away: (first: number, leave: (() => boolean) | null) => void;
  /** The query whose hits are marked. */
  searchQuery: string;
  /** Whether a new query is marked as a step of the drawing queue (a long reply), or at once. */
  markInSteps: boolean;
  /** Draws one block, its hits of `query` marked; `inView` puts its parse and drawing ahead of what is out of view. */
  block: (block: DrawnBlock, index: number, inView: boolean, query: string) => ReactNode;
  /** Draws the group's blocks as one tree; should that fail, `byBlock` draws them a block at a time. */
  whole: (tree: Root, inView: boolean, query: string, byBlock: () => ReactNode) => ReactNode;
}

/**
 * The blocks' kept trees side by side, with the line break a whole parse puts between two
 * top-level blocks; null unless every block is drawn from one tree that is kept.
 */
function keptGroupTree(blocks: readonly DrawnBlock[], first: number): Root | null {
  const parser = markdownParser();
  const children: RootContent[] = [];
  for (const [index, block] of blocks.entries()) {
    if (block.empty) continue;
    const plan = blockPlan(block);
    const kept = block.waiting || plan.table || plan.list || plan.plain !== null ? null : drawable(parser.cached(inContext({ kind: 'block', source: block.source }, block.context)) ?? null);
    if (!kept) return null;
    if (first + index > 0 && block.joined !== false) children.push({ type: 'text', value: '\n' });
    for (const child of kept.children) children.push(child);
  }
  return { type: 'root', children };
}

const sameGroup = (before: BlockGroupProps, after: BlockGroupProps) =>
  before.first === after.first &&
  before.inPage === after.inPage &&
  before.put === after.put &&
  before.away === after.away &&
  before.searchQuery === after.searchQuery &&
  before.markInSteps === after.markInSteps &&
  before.block === after.block &&
  before.whole === after.whole &&
  (before.blocks === after.blocks || (before.blocks.length === after.blocks.length && before.blocks.every((block, index) => block === after.blocks[index])));

/** Memoised by its blocks: a reply that redraws as its last group grows leaves the others alone. */
export const BlockGroup = memoLocalised(function BlockGroup({ blocks: sources, first, inPage, put, away, searchQuery, markInSteps, block, whole }: BlockGroupProps) {
  const [inView, setInView] = useState(false);
  // The query the drawn blocks are marked with: a group not in the page, or in a short reply, takes
  // a new one at once.
  const [marked, setMarked] = useState(searchQuery);
  const stepped = markInSteps && inPage;
  if (!stepped && marked !== searchQuery) setMarked(searchQuery);
  const query = stepped ? marked : searchQuery;
  // Once drawn a block at a time (put in the page before its trees came), the group stays so.
  const byBlock = useRef(false);
  const tree = useMemo(() => (inPage && !byBlock.current ? keptGroupTree(sources, first) : null), [inPage, sources, first]);
  if (inPage && !tree) byBlock.current = true;
  const hit = useMemo(() => {
    const holds = holdsHit(searchQuery);
    return sources.some((drawn) => holds(drawn.source));
  }, [sources, searchQuery]);
  // Whether the group is near the view; null until first seen, when it cannot yet say it is drawn.
  const [near, setNear] = useState<boolean | null>(null);
  // The height the group had as it last left the page: the room it keeps out of it.
  const [leftHeight, setLeftHeight] = useState(0);
  // Whether every tree the group draws is here (or waits for an idle thread).
  const [ready, setReady] = useState(false);
  const state = useRef({ inView: false, near: false, hit, ready: false, job: null as QueuedDrawing | null, asking: null as SlicedJob | null, sources, element: null as HTMLDivElement | null });
  state.current.sources = sources;
  state.current.hit = hit;

  const queueDrawing = () => {
    const current = state.current;
    if (current.job || !(current.inView || (current.ready && (current.near || current.hit)))) return;
    const parser = markdownParser();
    // Every block draws its own tree, however many share a text.
    let cost = 0;
    for (const source of current.sources) {
      for (const request of blockRequests(source)) {
        const tree = parser.cached(request);
        cost += Math.min(PIECE_COST, tree ? measureTree(tree).cost : drawingCost(1, requestCharacters(request)));
      }
    }
    current.job = drawingQueue().add({ cost, run: () => put(first) }, current.inView);
  };

  const observeInView = useInView((visible) => {
    state.current.inView = visible;
    setInView(visible);
    state.current.job?.setInView(visible);
    if (visible) state.current.asking?.now();
    if (!inPage) queueDrawing();
  });
  const observeNear = useNearView((isNear) => {
    state.current.near = isNear;
    setNear(isNear);
    if (isNear) state.current.asking?.now();
    if (!inPage) queueDrawing();
  });
  const observe = useCallback(
    (element: HTMLDivElement | null) => {
      state.current.element = element;
      observeInView(element);
      observeNear(element);
    },
    [observeInView, observeNear],
  );
  useEffect(() => {
    if (!hit || inPage) return;
    state.current.asking?.now();
    queueDrawing();
  });

  // A group far from the view may leave the page unless the reader is at it: it holds a hit of the
  // search, the focus or part of the selection. It leaves keeping the height it has then (its last
  // block may have grown since it went far), so that nothing else in the page moves.
  useEffect(() => {
    if (!inPage || near !== false) return undefined;
    away(first, () => {
      const { element, hit: holdsHitNow } = state.current;
      if (holdsHitNow || !element) return false;
      if (element.contains(element.ownerDocument.activeElement)) return false;
      if (selectedRange(element.ownerDocument)?.intersectsNode(element)) return false;
      setLeftHeight(element.getBoundingClientRect().height);
      return true;
    });
    return () => away(first, null);
  }, [inPage, near, away, first]);

  // Asks for every tree the blocks will draw; the group is ready once each text is answered or
  // waits for an idle thread. Answers are handed on at no drawing cost: the blocks draw the kept trees.
  // A group far from the view asks in a slice of work of its own, not in the task that drew it.
  const asked = useRef(new Map<string, ParseTicket>());
  useEffect(() => {
    if (inPage) return undefined;
    state.current.ready = false;
    setReady(false);
    const ask = () => {
      state.current.asking = null;
      const parser = markdownParser();
      const requests = new Map<string, ParseRequest>();
      for (const source of state.current.sources) for (const request of blockRequests(source)) requests.set(requestKey(request), request);
      const tickets = new Map<string, ParseTicket>();
      let left = 0;
      const check = () => {
        if (left > 0 || state.current.ready) return;
        state.current.ready = true;
        setReady(true);
        queueDrawing();
      };
      for (const [key, request] of requests) {
        if (parser.cached(request) !== undefined) continue;
        left += 1;
        let settled = false;
        const settle = () => {
          if (settled) return;
          settled = true;
          left -= 1;
          check();
        };
        tickets.set(key, parser.parse(request, settle, { cost: 0, deferred: settle }));
      }
      // A text asked for by the group before keeps its request, taken over by the new ticket.
      for (const ticket of asked.current.values()) ticket.cancel('superseded');
      asked.current = tickets;
      check();
    };
    const asking = taskSlices().add(ask);
    state.current.asking = asking;
    const { inView: visible, near: isNear, hit: holdsHitNow } = state.current;
    if (visible || isNear || holdsHitNow) asking.now();
    return () => {
      asking.cancel();
      if (state.current.asking === asking) state.current.asking = null;
    };
  }, [sources, inPage]);

  // Put in the page, the blocks ask for the same texts themselves before these requests are let go,
  // so they are not ended as if the reply had left; a group that leaves the page ends them at once.
  useEffect(() => {
    if (!inPage) return;
    state.current.job = null;
    const tickets = asked.current;
    asked.current = new Map();
    queueMicrotask(() => {
      for (const ticket of tickets.values()) ticket.cancel('superseded');
    });
  }, [inPage]);
  useEffect(() => {
    const current = state.current;
    return () => {
      current.job?.cancel();
      for (const ticket of asked.current.values()) ticket.cancel('left');
    };
  }, []);

  useEffect(() => {
    if (!stepped || marked === searchQuery) return undefined;
    let characters = 0;
    for (const { source } of state.current.sources) characters += source.length;
    const job = drawingQueue().add({ cost: drawingCost(state.current.sources.length, characters), run: () => setMarked(searchQuery) }, state.current.inView);
    return () => job.cancel();
  }, [stepped, marked, searchQuery]);

  const lines = useMemo(() => estimatedLines(sources.map(({ source }) => source)), [sources]);
  const blocks = () => sources.map((drawn, index) => <Fragment key={index}>{block(drawn, first + index, inView, query)}</Fragment>);
  // Left out of the page, a group far from the view with its trees here is as drawn as it will be.
  const pending = inPage ? query !== searchQuery : !ready || near !== false || hit;
  return (
    <div
      className="markdown-group"
      ref={observe}
      data-markdown-pending={pending ? '' : undefined}
      aria-busy={inPage ? undefined : pending || undefined}
      style={inPage ? { containIntrinsicSize: `auto ${lines * 1.6}em` } : { height: leftHeight > 0 ? `${leftHeight}px` : `${lines * 1.6}em` }}
    >
      {tree ? whole(tree, inView, query, blocks) : inPage ? blocks() : null}
    </div>
  );
}, sameGroup);
