// The history drawer of the narrow layout: a modal panel with its own focus loop.
import { type RefObject, useEffect, useState } from 'react';

export const NARROW_QUERY = '(max-width: 740px)';

export function useMediaQuery(query: string): boolean {
  const [matches, setMatches] = useState(() => typeof window.matchMedia === 'function' && window.matchMedia(query).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return undefined;
    const list = window.matchMedia(query);
    const update = () => setMatches(list.matches);
    update();
    list.addEventListener('change', update);
    return () => list.removeEventListener('change', update);
  }, [query]);
  return matches;
}

export function isComposingEvent(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229;
}

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled]), a[href], [tabindex="0"]';

export function focusableIn(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.hidden && element.closest('[hidden]') === null && element.getClientRects().length > 0,
  );
}

export function useNarrowDrawer(
  open: boolean,
  close: () => void,
  drawer: RefObject<HTMLElement | null>,
  opener: RefObject<HTMLElement | null>,
): boolean {
  const narrow = useMediaQuery(NARROW_QUERY);

  useEffect(() => {
    if (!narrow) close();
    // Only a change of the layout closes the drawer.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [narrow]);

  useEffect(() => {
    if (!narrow || !open) return undefined;
    const frame = requestAnimationFrame(() => {
      const element = drawer.current;
      if (!element || element.contains(document.activeElement)) return;
      const target = element.querySelector<HTMLElement>('[aria-current="page"]') ?? focusableIn(element)[0];
      target?.focus();
    });
    const onKey = (event: KeyboardEvent) => {
      const element = drawer.current;
      if (!element || event.defaultPrevented || isComposingEvent(event)) return;
      if (document.querySelector('dialog[open], [role="menu"]')) return;
      const active = document.activeElement;
      const otherDialog = active?.closest('[role="dialog"]');
      if (otherDialog && otherDialog !== element) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        close();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusableIn(element);
      if (items.length === 0) return;
      const first = items[0]!;
      const last = items[items.length - 1]!;
      if (!element.contains(active)) {
        event.preventDefault();
        (event.shiftKey ? last : first).focus();
      } else if (!event.shiftKey && active === last) {
        event.preventDefault();
        first.focus();
      } else if (event.shiftKey && active === first) {
        event.preventDefault();
        last.focus();
      }
    };
    document.addEventListener('keydown', onKey);
    const element = drawer.current;
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('keydown', onKey);
      const active = document.activeElement;
      if (active === document.body || active === null || (element && element.contains(active))) {
        opener.current?.focus({ preventScroll: true });
      }
    };
  }, [narrow, open, close, drawer, opener]);

  return narrow;
}
