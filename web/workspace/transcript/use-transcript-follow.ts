// When the transcript sticks to its newest content and when it leaves the reader alone. The flags
// are synchronous (refs) because scroll decisions run before paint, between renders.
import { type RefObject, startTransition, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';

import { useLiveMessages } from '../../shell/live/use-live-messages';

import {
  ACTIVITY_FOLLOW_ATTRIBUTE,
  ACTIVITY_FOLLOW_EVENT,
  clearSelectionInside,
  isAway,
  isKeyUpward,
  isReading,
  READER_INPUTS,
  scrollToBottom,
  selectionInside,
} from './transcript-follow';

export interface TranscriptFollowInput {
  transcript: RefObject<HTMLElement | null>;
  content: RefObject<HTMLElement | null>;
  /** The selected conversation and view: a change resets the flags. */
  placeKey: string;
  /** What new content changes (a list of fixed length, compared item by item). */
  contentKey: readonly unknown[];
  /** Start at the top instead of the bottom (no selection, an empty new workflow). */
  fromTop: boolean;
  /** No conversation is selected: the start page stays at its top even while following activity. */
  blank?: boolean;
  /** The conversation is a workflow (its own views decide on resizes of the transcript). */
  workflow: boolean;
  searchActive: boolean;
  clearSearchMatch: () => void;
  /** Counts the messages the user sent: each one makes the transcript follow the newest content again. */
  sent: number;
  /** The tasks whose streamed messages the conversation shows. */
  streamedTasks?: readonly string[];
}

export interface TranscriptFollow {
  showReturn: boolean;
  setShowReturn: (shown: boolean) => void;
  followLatest: RefObject<boolean>;
  returnToLatest: () => void;
}

export function useTranscriptFollow(input: TranscriptFollowInput): TranscriptFollow {
  const { transcript, content, placeKey, contentKey, fromTop, blank = false, workflow, searchActive, clearSearchMatch, sent, streamedTasks = [] } = input;
  const followLatest = useRef(true);
  const followActivity = useRef(false);
  // New content was scrolled into view and the reader has not acted since: a reply's formatting and
  // tables are drawn a moment after its text arrives, and that growth belongs to the same arrival.
  const arriving = useRef(false);
  // A streamed delta of the conversation came while following, and the reader has not acted since.
  const streaming = useRef(false);
  // Whether a text selection lies inside the transcript, kept by the selection's change events.
  const selecting = useRef(false);
  // The return button belongs to the place it was shown in: another conversation or view opens
  // without it, before anything is measured there.
  const [returnShown, setReturnShown] = useState({ place: placeKey, shown: false });
  const showReturn = returnShown.place === placeKey && returnShown.shown;
  // The place drawn now, whatever render may be under way for another.
  const place = useRef(placeKey);
  useLayoutEffect(() => {
    place.current = placeKey;
  }, [placeKey]);
  const setShowReturn = useCallback((shown: boolean) => {
    const at = place.current;
    setReturnShown((current) => (current.place === at && current.shown === shown ? current : { place: at, shown }));
  }, []);
  const searching = useRef(searchActive);
  searching.current = searchActive;

  /** Reads whether the view is away from the newest content; whether the return button shows. */
  const measureFollow = useCallback((): boolean | null => {
    const element = transcript.current;
    if (!element) return null;
    const away = isAway(element);
    const reading = isReading(element, followActivity.current, selecting.current);
    followLatest.current = !away && !searching.current && !reading;
    return away || reading;
  }, [transcript]);
  const updateFollow = useCallback(() => {
    const shown = measureFollow();
    if (shown !== null) setShowReturn(shown);
  }, [measureFollow, setShowReturn]);

  const setActivityFollow = useCallback(
    (on: boolean) => {
      followActivity.current = on;
      const element = transcript.current;
      if (!element) return;
      if (on) element.setAttribute(ACTIVITY_FOLLOW_ATTRIBUTE, 'true');
      else element.removeAttribute(ACTIVITY_FOLLOW_ATTRIBUTE);
    },
    [transcript],
  );

  const returnToLatest = useCallback(() => {
    const element = transcript.current;
    if (!element) return;
    clearSearchMatch();
    searching.current = false;
    setActivityFollow(true);
    element.dispatchEvent(new Event(ACTIVITY_FOLLOW_EVENT));
    clearSelectionInside(element);
    selecting.current = false;
    followLatest.current = true;
    scrollToBottom(element);
    setShowReturn(false);
    element.focus({ preventScroll: true });
  }, [transcript, clearSearchMatch, setActivityFollow]);

  // A new conversation or view starts following again (unless a search hit is to be shown).
  useLayoutEffect(() => {
    setActivityFollow(false);
    followLatest.current = !searching.current;
    streaming.current = false;
  }, [placeKey, setActivityFollow]);

  // A delta renders only the message that grew, and nothing is measured for it here: the size
  // observer below keeps the view at the bottom once the growth is laid out, in the same frame.
  const live = useLiveMessages();
  const streamedKey = streamedTasks.join('\n');
  useEffect(() => {
    if (streamedKey === '') return undefined;
    const shown = new Set(streamedKey.split('\n'));
    return live.subscribeAll((taskIDs) => {
      if (followLatest.current && !searching.current && [...taskIDs].some((taskID) => shown.has(taskID))) streaming.current = true;
    });
  }, [live, streamedKey]);

  // A message just sent: the reader wants to see it land, wherever they had scrolled to.
  const sentSeen = useRef(sent);
  useLayoutEffect(() => {
    if (sentSeen.current === sent) return;
    sentSeen.current = sent;
    followLatest.current = true;
    const element = transcript.current;
    if (element) scrollToBottom(element);
    arriving.current = true;
    setShowReturn(false);
  }, [sent, transcript]);

  // New content: keep to the bottom while following, before the reader sees the frame.
  useLayoutEffect(() => {
    const element = transcript.current;
    if (!element) return;
    if (followLatest.current && !searching.current && !isReading(element, followActivity.current, selecting.current)) {
      // An empty workflow opens at its top, but a reader who asked to follow the newest activity
      // is taken to it.
      const top = fromTop && (blank || !followActivity.current);
      if (top) element.scrollTop = 0;
      else scrollToBottom(element);
      arriving.current = !top;
    }
    // The button set here, in the commit, would have React render again at once, running the
    // whole view's effects before the frame that shows the new content; it follows in a transition.
    const shown = measureFollow();
    if (shown !== null) startTransition(() => setShowReturn(shown));
  }, [placeKey, fromTop, blank, transcript, measureFollow, setShowReturn, ...contentKey]);

  // Size changes and the reader's own movements, per conversation and view.
  useEffect(() => {
    const element = transcript.current;
    const inner = content.current;
    if (!element) return undefined;
    const plainConversation = !workflow && !fromTop;
    const following = () => followLatest.current && !isReading(element, followActivity.current, selecting.current);
    // Growth the view keeps up with: the activity the reader asked to follow, or a conversation's
    // new content still settling.
    const keepsGrowth = () => followActivity.current || streaming.current || (arriving.current && plainConversation);
    const keepBottom = (contentGrew: boolean) => {
      const keep = contentGrew ? keepsGrowth() : plainConversation;
      if (following() && keep) scrollToBottom(element);
      updateFollow();
    };
    // A scroll the reader did not make must not end the following: the browser keeping an element
    // in place as the content above it grows, or the event of the view's own last move to the
    // bottom, dispatched in a frame whose content grew after it (before the size observers run).
    const onScroll = () => {
      if (keepsGrowth() && following() && isAway(element)) scrollToBottom(element);
      updateFollow();
    };
    const readerActs = () => {
      arriving.current = false;
      streaming.current = false;
    };
    const observers: ResizeObserver[] = [];
    if (typeof ResizeObserver !== 'undefined') {
      const outer = new ResizeObserver(() => keepBottom(false));
      outer.observe(element);
      observers.push(outer);
      if (inner) {
        const grown = new ResizeObserver(() => keepBottom(true));
        grown.observe(inner);
        observers.push(grown);
      }
    }

    let frame = 0;
    const stopFollowingActivity = () => {
      arriving.current = false;
      streaming.current = false;
      setActivityFollow(false);
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(updateFollow);
    };
    const onClick = (event: MouseEvent) => {
      if (event.target instanceof Element && event.target.closest('.conversation-activity-toggle, .conversation-activity-detail')) stopFollowingActivity();
    };
    selecting.current = selectionInside(element) !== null;
    const onSelection = () => {
      const inside = selectionInside(element) !== null;
      const changed = inside !== selecting.current;
      selecting.current = inside;
      if (inside) stopFollowingActivity();
      else if (changed) updateFollow();
    };
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY < 0) stopFollowingActivity();
    };
    const onKey = (event: KeyboardEvent) => {
      if (isKeyUpward(event)) stopFollowingActivity();
    };
    const onPointer = (event: PointerEvent) => {
      if (event.target === element) stopFollowingActivity();
    };
    let touchStart: number | null = null;
    const onTouchStart = (event: TouchEvent) => {
      touchStart = event.touches[0]?.clientY ?? null;
    };
    const onTouchMove = (event: TouchEvent) => {
      const y = event.touches[0]?.clientY;
      if (touchStart !== null && y !== undefined && y > touchStart) stopFollowingActivity();
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    for (const input of READER_INPUTS) element.addEventListener(input, readerActs, { capture: true, passive: true });
    element.addEventListener('toggle', stopFollowingActivity, true);
    element.addEventListener('click', onClick);
    element.addEventListener('wheel', onWheel, { passive: true });
    element.addEventListener('keydown', onKey);
    element.addEventListener('pointerdown', onPointer);
    element.addEventListener('touchstart', onTouchStart, { passive: true });
    element.addEventListener('touchmove', onTouchMove, { passive: true });
    document.addEventListener('selectionchange', onSelection);
    return () => {
      for (const observer of observers) observer.disconnect();
      cancelAnimationFrame(frame);
      element.removeEventListener('scroll', onScroll);
      for (const input of READER_INPUTS) element.removeEventListener(input, readerActs, true);
      element.removeEventListener('toggle', stopFollowingActivity, true);
      element.removeEventListener('click', onClick);
      element.removeEventListener('wheel', onWheel);
      element.removeEventListener('keydown', onKey);
      element.removeEventListener('pointerdown', onPointer);
      element.removeEventListener('touchstart', onTouchStart);
      element.removeEventListener('touchmove', onTouchMove);
      document.removeEventListener('selectionchange', onSelection);
    };
  }, [placeKey, transcript, content, workflow, fromTop, updateFollow, setActivityFollow]);

  return { showReturn, setShowReturn, followLatest, returnToLatest };
}
