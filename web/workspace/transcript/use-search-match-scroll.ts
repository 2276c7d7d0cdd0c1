// Shows the active search hit: its element marked and scrolled to sit just below the top of the
// transcript. The element may render a few frames later, so the search retries briefly.
import { type RefObject, startTransition, useLayoutEffect } from 'react';

import type { ActiveSearchMatch } from '../search/search-match';
import { isAway, READER_INPUTS } from './transcript-follow';

export const HIT_OFFSET_PX = 24;
const RETRIES = 4;
// A reply still drawn as plain text takes its formatting, and the hit its mark, once the markdown
// renderer has loaded and its blocks up to the hit are drawn from their trees; placed before that,
// the hit would end up off by what the formatting moved, or not be drawn yet. A block's parse may
// take a few seconds before it is given up and drawn as its text.
const RENDERER_FRAMES = 600;
const ELEMENTLESS_KINDS = new Set(['title', 'device', 'directory']);
// Placed, the hit can still move: a long reply and a long conversation lay out only what is near
// the view, so the parts above the hit take their real height as they come near it (a browser
// without scroll anchoring lets that move what is in view; one with it moves the view by the
// height, to the nearest pixel). The hit is placed again, a frame at a time, until it stays put
// for a few frames with nothing above it still drawing, or the reader acts anywhere in the window:
// a move of the view alone is not the reader's, as the browser's anchoring makes one too.
const SETTLE_FRAMES = 60;
const STILL_FRAMES = 3;
/** How far the hit may sit from its place: the view moves by whole pixels. */
const PLACED_WITHIN_PX = 0.5;

function targetKind(id: string): string {
  try {
    const parsed: unknown = JSON.parse(id);
    return Array.isArray(parsed) && typeof parsed[0] === 'string' ? parsed[0] : '';
  } catch {
    return '';
  }
}

/** Whether a part of `within` above the hit, or the hit's own, is still drawing and may yet change its height. */
function drawingAbove(within: HTMLElement, hit: Element): boolean {
  const first = within.querySelector('.message-markdown-pending, [data-markdown-pending]');
  return first !== null && (first.compareDocumentPosition(hit) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
}

/** Whether the message's drawing may still move its first hit, or has not reached it. */
function drawingBeforeHit(target: HTMLElement): boolean {
  if (target.querySelector('.message-markdown-pending')) return true;
  const hit = target.querySelector('mark.search-highlight');
  // A long reply draws the parts holding a hit once their trees are here.
  return hit ? drawingAbove(target, hit) : target.querySelector('[data-markdown-pending]') !== null;
}

function findTarget(transcript: HTMLElement, id: string): HTMLElement | null {
  for (const element of transcript.querySelectorAll<HTMLElement>('[data-search-target]')) {
    if (element.dataset.searchTarget === id) return element;
  }
  return null;
}

export function useSearchMatchScroll(input: {
  transcript: RefObject<HTMLElement | null>;
  match: ActiveSearchMatch | null;
  findBarOpen: boolean;
  followLatest: RefObject<boolean>;
  setShowReturn: (shown: boolean) => void;
}): void {
  const { transcript, match, findBarOpen, followLatest, setShowReturn } = input;
  const id = match?.id;
  const revision = match?.revision;
  // A new query marks other words, maybe further down the same element: its first hit keeps the
  // element and the revision, so the query itself asks for the scroll.
  const query = match?.query;
  useLayoutEffect(() => {
    const element = transcript.current;
    if (!element || id === undefined) return undefined;
    followLatest.current = false;
    let frame = 0;
    let marked: HTMLElement | null = null;
    let readerActed = false;
    const readerActs = () => {
      readerActed = true;
    };
    const watched = element.ownerDocument;
    const show = (triesLeft: number, rendererFramesLeft = RENDERER_FRAMES) => {
      const target = findTarget(element, id);
      if (!target && triesLeft > 0 && !ELEMENTLESS_KINDS.has(targetKind(id))) {
        frame = requestAnimationFrame(() => show(triesLeft - 1, rendererFramesLeft));
        return;
      }
      if (target && drawingBeforeHit(target) && rendererFramesLeft > 0) {
        frame = requestAnimationFrame(() => show(triesLeft, rendererFramesLeft - 1));
        return;
      }
      if (target) {
        marked = target;
        target.classList.add('search-current');
        const anchor = target.querySelector<HTMLElement>('mark.search-highlight') ?? target;
        const place = () => {
          element.scrollTop += anchor.getBoundingClientRect().top - element.getBoundingClientRect().top - HIT_OFFSET_PX;
        };
        const settle = (framesLeft: number, still: number) => {
          if (readerActed || framesLeft === 0 || still >= STILL_FRAMES) return;
          const off = Math.abs(anchor.getBoundingClientRect().top - element.getBoundingClientRect().top - HIT_OFFSET_PX) > PLACED_WITHIN_PX;
          if (off) place();
          const moving = off || drawingAbove(element, anchor);
          frame = requestAnimationFrame(() => settle(framesLeft - 1, moving ? 0 : still + 1));
        };
        place();
        for (const input of READER_INPUTS) watched.addEventListener(input, readerActs, { capture: true, passive: true });
        frame = requestAnimationFrame(() => settle(SETTLE_FRAMES, 0));
        if (!findBarOpen) target.focus({ preventScroll: true });
      } else {
        element.scrollTop = 0;
        if (!findBarOpen) element.focus({ preventScroll: true });
      }
      // Often in the commit that draws the hit: shown in a render of its own, not one forced there.
      if (isAway(element)) startTransition(() => setShowReturn(true));
    };
    show(RETRIES);
    return () => {
      cancelAnimationFrame(frame);
      for (const input of READER_INPUTS) watched.removeEventListener(input, readerActs, true);
      marked?.classList.remove('search-current');
    };
  }, [transcript, id, revision, query, findBarOpen, followLatest, setShowReturn]);
}
