// Whether a markdown element is on screen, for the drawing and parsing queues to do what is in view
// first. One observer serves every element; an element is told when it comes into view or leaves it.
// Where the page has no observer (tests), nothing is ever in view and the queues keep their order.
import { useCallback, useEffect, useRef } from 'react';

type Listener = (inView: boolean) => void;

const listeners = new WeakMap<Element, Listener>();
let observer: IntersectionObserver | null = null;

function sharedObserver(): IntersectionObserver | null {
  if (!observer && typeof IntersectionObserver === 'function') {
    observer = new IntersectionObserver((entries) => {
      for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting);
    });
  }
  return observer;
}

/**
 * A callback ref for the element to watch; `changed` is called with each change of whether it is in
 * view (the latest `changed` given). The element is let go when it leaves the page.
 */
export function useInView(changed: Listener): (element: Element | null) => void {
  const latest = useRef(changed);
  useEffect(() => {
    latest.current = changed;
  });
  const watched = useRef<Element | null>(null);
  return useCallback((element: Element | null) => {
    const shared = sharedObserver();
    if (watched.current && shared) {
      shared.unobserve(watched.current);
      listeners.delete(watched.current);
    }
    watched.current = element;
    if (element && shared) {
      listeners.set(element, (inView) => latest.current(inView));
      shared.observe(element);
    }
  }, []);
}
