// A long list drawn a part at a time: the first part at once, the next each time the end of the
// drawn part scrolls into view. A new list starts again with its first part, so a keystroke in the
// search field or a category choice draws at most one part of a thousand-entry library.
import { type RefObject, useEffect, useRef, useState } from 'react';

export const ENTRIES_PER_PART = 60;

export function useGrowingWindow<T>(items: readonly T[]): { shown: readonly T[]; end: RefObject<HTMLDivElement | null> } {
  const [drawn, setDrawn] = useState({ items, count: ENTRIES_PER_PART });
  const count = drawn.items === items ? drawn.count : ENTRIES_PER_PART;
  const end = useRef<HTMLDivElement>(null);
  const more = count < items.length;

  useEffect(() => {
    const marker = end.current;
    if (!more || !marker) return undefined;
    // Without an observer (an old engine) the whole list is drawn.
    if (typeof IntersectionObserver !== 'function') {
      setDrawn({ items, count: items.length });
      return undefined;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setDrawn({ items, count: count + ENTRIES_PER_PART });
    });
    observer.observe(marker);
    return () => observer.disconnect();
  }, [items, count, more]);

  return { shown: more ? items.slice(0, count) : items, end };
}
