import { useLayoutEffect, useRef } from 'react';

const WINDOW_MARGIN = 8;

/**
 * For a note that floats beside its control (anchored at the control's edge, as wide as its
 * text): while `shown`, shifts it sideways just enough to stay 8 px inside the window, since a
 * control near the window's edge would otherwise push the note past it.
 */
export function useKeepInWindow<T extends HTMLElement>(shown: boolean) {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!shown || !element) return undefined;
    const place = () => {
      element.style.removeProperty('translate');
      const { left, right } = element.getBoundingClientRect();
      const past = right - (window.innerWidth - WINDOW_MARGIN);
      const shift = left < WINDOW_MARGIN ? WINDOW_MARGIN - left : past > 0 ? -past : 0;
      if (shift !== 0) element.style.translate = `${Math.round(shift)}px 0`;
    };
    place();
    window.addEventListener('resize', place);
    return () => {
      window.removeEventListener('resize', place);
      element.style.removeProperty('translate');
    };
  }, [shown]);
  return ref;
}
