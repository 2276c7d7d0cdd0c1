import { Check, Copy, LoaderCircle } from 'lucide-react';
import { useEffect, useReducer, useRef } from 'react';

import { useClock } from '../clock';
import { t } from '../messages';
import { useKeepInWindow } from './useKeepInWindow';

export type CopyState = 'idle' | 'copying' | 'copied' | 'failed';

export const COPIED_DISPLAY_MS = 2000;

export type CopyEvent = { type: 'reset' } | { type: 'started' } | { type: 'written' } | { type: 'refused' } | { type: 'shown' };

/** "copied" shows for a while and then gives way to "idle"; a copy runs from any state but "copying". */
export function copyReducer(state: CopyState, event: CopyEvent): CopyState {
  switch (event.type) {
    case 'reset':
      return 'idle';
    case 'started':
      return state === 'copying' ? state : 'copying';
    case 'written':
      return state === 'copying' ? 'copied' : state;
    case 'refused':
      return state === 'copying' ? 'failed' : state;
    case 'shown':
      return state === 'copied' ? 'idle' : state;
  }
}

/** A long text worked out only when it is copied, and whether it is blank, known ahead. */
export interface LaterText {
  read: () => string;
  blank: boolean;
}

export interface CopyButtonProps {
  /** What is copied; or, for a long text, what gives it when pressed (keeping its identity while its text stays the same). */
  text: string | LaterText;
  label: string;
  className?: string;
  iconOnly?: boolean;
}

async function writeClipboard(text: string): Promise<void> {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  if (!clipboard?.writeText) throw new Error('Clipboard unavailable');
  await clipboard.writeText(text);
}

export function CopyButton({ text, label, className = '', iconOnly = false }: CopyButtonProps) {
  const clock = useClock();
  const [state, dispatch] = useReducer(copyReducer, 'idle');
  // Raised on every new copy, every change of text and on unmount: a copy that finishes after
  // any of those no longer owns the state.
  const generation = useRef(0);

  useEffect(() => {
    dispatch({ type: 'reset' });
    return () => {
      generation.current += 1;
    };
  }, [text]);

  useEffect(() => {
    if (state !== 'copied') return;
    const timer = clock.setTimeout(() => dispatch({ type: 'shown' }), COPIED_DISPLAY_MS);
    return () => clock.clearTimeout(timer);
  }, [state, clock]);

  // Only the icon-only control floats its failure note; the other keeps it in the row.
  const feedback = useKeepInWindow<HTMLSpanElement>(iconOnly && state === 'failed');
  const blank = typeof text === 'string' ? text.trim() === '' : text.blank;
  const copying = state === 'copying';

  const copy = () => {
    if (blank || copying) return;
    generation.current += 1;
    const mine = generation.current;
    dispatch({ type: 'started' });
    writeClipboard(typeof text === 'string' ? text : text.read()).then(
      () => generation.current === mine && dispatch({ type: 'written' }),
      () => generation.current === mine && dispatch({ type: 'refused' }),
    );
  };

  const caption = state === 'copied' ? t('已复制') : state === 'failed' ? t('重试复制') : t('复制');
  const tooltip = state === 'copied' ? t('已复制') : state === 'failed' ? t('重试复制') : label;
  const icon =
    state === 'copied' ? (
      <Check size={13} aria-hidden="true" />
    ) : copying ? (
      <LoaderCircle size={13} className="spin" aria-hidden="true" />
    ) : (
      <Copy size={13} aria-hidden="true" />
    );
  const classes = ['copy-control', iconOnly ? 'copy-icon-only' : '', className].filter(Boolean).join(' ');

  return (
    <span className={classes} data-state={state}>
      <button
        type="button"
        className="copy-button"
        disabled={blank || copying}
        aria-label={label}
        title={tooltip}
        onClick={copy}
      >
        {icon}
        {!iconOnly && <span>{caption}</span>}
      </button>
      <span ref={feedback} role="status" aria-live="polite" className={state === 'failed' ? 'copy-feedback' : 'copy-announcement'}>
        {state === 'copied' ? t('已复制到剪贴板') : state === 'failed' ? t('复制失败，请选中文字后按 Ctrl+C。') : ''}
      </span>
    </span>
  );
}
