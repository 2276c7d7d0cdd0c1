// The composer's box follows its text up to MAX_TEXTAREA_HEIGHT. A browser that sizes a field by
// its content does it from the style sheet, and nothing here touches the box: a height written
// from script would override it. Elsewhere the box is measured once per animation frame, just
// before the frame's own layout, never inside the keystroke: reading its size right after an edit
// lays the page out once more for every key.
import { type RefObject, useEffect, useLayoutEffect, useRef, useState } from 'react';

export const MAX_TEXTAREA_HEIGHT = 180;

/** Whether the browser sizes the box by its content itself ("field-sizing: content"). */
export function browserFitsFields(): boolean {
  return typeof CSS !== 'undefined' && typeof CSS.supports === 'function' && CSS.supports('field-sizing', 'content');
}

function fitTextareaHeight(box: HTMLTextAreaElement): void {
  box.style.height = 'auto';
  box.style.height = `${Math.min(MAX_TEXTAREA_HEIGHT, box.scrollHeight)}px`;
}

/**
 * Fits the height after text was only appended: it can only grow, so the box is measured as it is
 * (no "auto" pass), and a box that still holds its text, or is already at its largest, is left alone.
 */
function growTextareaHeight(box: HTMLTextAreaElement): void {
  // At its largest the box scrolls instead, and reading its size would lay the page out at once.
  if (box.style.height === `${MAX_TEXTAREA_HEIGHT}px`) return;
  if (box.scrollHeight <= box.clientHeight) return;
  const height = `${Math.min(MAX_TEXTAREA_HEIGHT, box.scrollHeight)}px`;
  if (box.style.height !== height) box.style.height = height;
}

type Fit = 'grow' | 'fit';

/** Keeps the box's height fitted to `text`; `key` names the draft shown (a new draft fits anew). */
export function useTextareaHeight(textareaRef: RefObject<HTMLTextAreaElement | null>, text: string, key: string | undefined): void {
  const [byStyleSheet] = useState(browserFitsFields);
  const fitted = useRef<{ text: string; key: string | undefined } | null>(null);
  const pending = useRef<{ fit: Fit; frame: number } | null>(null);

  const schedule = useRef((fit: Fit) => {
    const waiting = pending.current;
    if (waiting) {
      if (fit === 'fit') waiting.fit = 'fit';
      return;
    }
    const entry = { fit, frame: 0 };
    pending.current = entry;
    entry.frame = requestAnimationFrame(() => {
      pending.current = null;
      const box = textareaRef.current;
      if (!box) return;
      if (entry.fit === 'fit') fitTextareaHeight(box);
      else growTextareaHeight(box);
    });
  });

  useLayoutEffect(() => {
    if (byStyleSheet) return;
    const before = fitted.current;
    fitted.current = { text, key };
    schedule.current(before && before.key === key && text.startsWith(before.text) ? 'grow' : 'fit');
  }, [byStyleSheet, text, key]);

  // A narrower box wraps the same text onto more lines, so a width change fits the height again.
  useEffect(() => {
    const box = textareaRef.current;
    if (byStyleSheet || !box || typeof ResizeObserver !== 'function') return undefined;
    let width = box.getBoundingClientRect().width;
    const observer = new ResizeObserver(() => {
      const now = box.getBoundingClientRect().width;
      if (now === width) return;
      width = now;
      fitTextareaHeight(box);
    });
    observer.observe(box);
    return () => observer.disconnect();
  }, [byStyleSheet, textareaRef]);

  useEffect(
    () => () => {
      if (pending.current) cancelAnimationFrame(pending.current.frame);
      pending.current = null;
    },
    [],
  );
}

