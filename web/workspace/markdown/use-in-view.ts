// Whether a markdown element is on screen, or near it. What is in view is parsed and drawn first;
// what is near it is drawn, so that it is there before the reader scrolls to it, and what lies
// further is not drawn at all. An element is told when it comes into view (or near it) or leaves.
// Where the page has no observer (tests), nothing is ever in view, and everything is near.
import { useCallback, useEffect, useRef } from 'react';

type Listener = (inView: boolean) => void;

/**
 * How far from the view an element counts as near it: this share of the scrolling box's height
 * above and below what it shows.
 */
export const NEAR_VIEW_MARGIN = '75%';

/** An element's listener, one map for each kind of watching: an element may be watched both ways. */
type Listeners = WeakMap<Element, Listener>;
const inViewListeners: Listeners = new WeakMap();
const nearListeners: Listeners = new WeakMap();
let exactObserver: IntersectionObserver | null = null;
const nearObservers = new WeakMap<Element, IntersectionObserver>();
let nearDocument: IntersectionObserver | null = null;

const notifying = (listeners: Listeners) => (entries: IntersectionObserverEntry[]) => {
  for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting);
};

const observing = () => typeof IntersectionObserver === 'function';

function inViewObserver(): IntersectionObserver {
  return (exactObserver ??= new IntersectionObserver(notifying(inViewListeners)));
}

/**
 * The box that scrolls each reply's markdown, found once: every block and table chunk of a long reply
 * is watched, and looking up the styles of its ancestors for each would cost the reply's length again.
 */
const scrollingBoxes = new WeakMap<Element, Element | null>();

/**
 * The box that scrolls the markdown: the nearest that scrolls up and down outside the markdown
 * itself (its tables and code scroll sideways), or null for the document. A margin around the
 * document's view would not reach into a box that scrolls within it, which clips what it holds.
 */
function scrollingBox(element: Element): Element | null {
  const markdown = element.closest('.message-markdown');
  const known = markdown ? scrollingBoxes.get(markdown) : undefined;
  if (known !== undefined) return known;
  let found: Element | null = null;
  for (let box = markdown?.parentElement ?? element.parentElement; box && !found; box = box.parentElement) {
    const { overflowY } = getComputedStyle(box);
    if (overflowY === 'auto' || overflowY === 'scroll') found = box;
  }
  if (markdown?.isConnected) scrollingBoxes.set(markdown, found);
  return found;
}

function nearObserver(element: Element): IntersectionObserver {
  const root = scrollingBox(element);
  if (!root) return (nearDocument ??= new IntersectionObserver(notifying(nearListeners), { rootMargin: `${NEAR_VIEW_MARGIN} 0px` }));
  let observer = nearObservers.get(root);
  if (!observer) {
    observer = new IntersectionObserver(notifying(nearListeners), { root, rootMargin: `${NEAR_VIEW_MARGIN} 0px` });
    nearObservers.set(root, observer);
  }
  return observer;
}

function useWatched(changed: Listener, listeners: Listeners, observerFor: (element: Element) => IntersectionObserver, unobserved: boolean): (element: Element | null) => void {
  const latest = useRef(changed);
  useEffect(() => {
    latest.current = changed;
  });
  const watched = useRef<{ element: Element; observer: IntersectionObserver } | null>(null);
  return useCallback(
    (element: Element | null) => {
      if (watched.current) {
        watched.current.observer.unobserve(watched.current.element);
        listeners.delete(watched.current.element);
        watched.current = null;
      }
      if (!element) return;
      if (!observing()) {
        if (unobserved) latest.current(true);
        return;
      }
      const observer = observerFor(element);
      watched.current = { element, observer };
      listeners.set(element, (inView) => latest.current(inView));
      observer.observe(element);
    },
    // How an element is watched is fixed for the hook's life.
    [],
  );
}

/**
 * A callback ref for the element to watch; `changed` is called with each change of whether it is in
 * view (the latest `changed` given). The element is let go when it leaves the page.
 */
export function useInView(changed: Listener): (element: Element | null) => void {
  return useWatched(changed, inViewListeners, inViewObserver, false);
}

/** As `useInView`, for whether the element is in view or near it (`NEAR_VIEW_MARGIN`). */
export function useNearView(changed: Listener): (element: Element | null) => void {
  return useWatched(changed, nearListeners, nearObserver, true);
}
