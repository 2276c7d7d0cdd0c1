// The full title of a history row whose title line is cut off, shown beside the row while the
// pointer rests on it or the keyboard focus is on it. A title that fits shows nothing.
import { type FocusEvent, type PointerEvent, type ReactNode, type RefObject, useCallback, useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

import { MENU_OPEN_EVENT } from '../../shell/widgets';
import { useClock } from '../../shell/clock';

export const HINT_HIDE_DELAY_MS = 120;
const GAP = 8;

export interface TitleHint {
  titleRef: RefObject<HTMLSpanElement | null>;
  triggerProps: {
    onPointerEnter: (event: PointerEvent<HTMLElement>) => void;
    onPointerLeave: () => void;
    onPointerDown: () => void;
    onFocus: (event: FocusEvent<HTMLElement>) => void;
    onBlur: () => void;
    'aria-describedby'?: string;
  };
  hint: ReactNode;
}

function truncated(element: HTMLElement | null): boolean {
  return element !== null && element.scrollWidth - element.clientWidth > 1;
}

function focusVisible(element: Element): boolean {
  try {
    return element.matches(':focus-visible');
  } catch {
    return false;
  }
}

export function useTitleHint(content: ReactNode): TitleHint {
  const clock = useClock();
  const titleRef = useRef<HTMLSpanElement | null>(null);
  const trigger = useRef<HTMLElement | null>(null);
  const hintRef = useRef<HTMLDivElement | null>(null);
  const hideTimer = useRef<unknown>(null);
  const [shown, setShown] = useState(false);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const id = useId();

  const cancelHide = useCallback(() => {
    if (hideTimer.current !== null) clock.clearTimeout(hideTimer.current);
    hideTimer.current = null;
  }, []);
  // Whether the hint is shown or asked for. A press hides it, and the press that opens a
  // conversation must not leave a state update in the row that changes nothing: the row is drawn
  // again in the opening's transition, which would keep that update for a render of its own before
  // the conversation is shown.
  const wanted = useRef(false);
  const hide = useCallback(() => {
    cancelHide();
    if (!wanted.current) return;
    wanted.current = false;
    setShown(false);
    setPlace(null);
  }, [cancelHide]);
  const show = useCallback(
    (element: HTMLElement) => {
      cancelHide();
      if (!truncated(titleRef.current)) return;
      trigger.current = element;
      wanted.current = true;
      setShown(true);
    },
    [cancelHide],
  );

  useEffect(() => cancelHide, [cancelHide]);

  // Placed once drawn, when its own size is known: beside the trigger, kept inside the window.
  useLayoutEffect(() => {
    if (!shown || !trigger.current || !hintRef.current) return;
    const anchor = trigger.current.getBoundingClientRect();
    const box = hintRef.current.getBoundingClientRect();
    const left = Math.max(GAP, Math.min(anchor.right + GAP, window.innerWidth - box.width - GAP));
    const top = Math.max(GAP, Math.min(anchor.top, window.innerHeight - box.height - GAP));
    setPlace((current) => (current && current.left === left && current.top === top ? current : { left, top }));
  }, [shown, content]);

  useEffect(() => {
    if (!shown) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') hide();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener(MENU_OPEN_EVENT, hide);
    window.addEventListener('scroll', hide, true);
    window.addEventListener('resize', hide);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener(MENU_OPEN_EVENT, hide);
      window.removeEventListener('scroll', hide, true);
      window.removeEventListener('resize', hide);
    };
  }, [shown, hide]);

  const triggerProps: TitleHint['triggerProps'] = {
    onPointerEnter: (event) => {
      if (event.pointerType !== 'touch') show(event.currentTarget);
    },
    onPointerLeave: () => {
      cancelHide();
      hideTimer.current = clock.setTimeout(hide, HINT_HIDE_DELAY_MS);
    },
    onPointerDown: hide,
    onFocus: (event) => {
      if (focusVisible(event.currentTarget)) show(event.currentTarget);
    },
    onBlur: hide,
    ...(shown ? { 'aria-describedby': id } : {}),
  };

  const hint = shown
    ? createPortal(
        <div
          ref={hintRef}
          id={id}
          role="tooltip"
          className="history-title-hint history-graphite"
          style={place ? { left: place.left, top: place.top } : { visibility: 'hidden' }}
          onPointerEnter={cancelHide}
          onPointerLeave={() => {
            hideTimer.current = clock.setTimeout(hide, HINT_HIDE_DELAY_MS);
          }}
        >
          {content}
        </div>,
        document.body,
      )
    : null;

  return { titleRef, triggerProps, hint };
}
