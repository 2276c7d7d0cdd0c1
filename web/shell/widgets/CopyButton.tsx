import { Check, Copy, LoaderCircle } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { t } from '../messages';
import { useKeepInWindow } from './useKeepInWindow';

export type CopyState = 'idle' | 'copying' | 'copied' | 'failed';

export const COPIED_DISPLAY_MS = 2000;

export interface CopyButtonProps {
  text: string;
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
  const [state, setState] = useState<CopyState>('idle');
  // Raised on every new copy, every change of text and on unmount: a copy that finishes after
  // any of those no longer owns the state.
  const generation = useRef(0);

  useEffect(() => {
    setState('idle');
    return () => {
      generation.current += 1;
    };
  }, [text]);

  useEffect(() => {
    if (state !== 'copied') return;
    const timer = setTimeout(() => setState('idle'), COPIED_DISPLAY_MS);
    return () => clearTimeout(timer);
  }, [state]);

  // Only the icon-only control floats its failure note; the other keeps it in the row.
  const feedback = useKeepInWindow<HTMLSpanElement>(iconOnly && state === 'failed');
  const blank = text.trim() === '';
  const copying = state === 'copying';

  const copy = () => {
    if (blank || copying) return;
    generation.current += 1;
    const mine = generation.current;
    setState('copying');
    writeClipboard(text).then(
      () => generation.current === mine && setState('copied'),
      () => generation.current === mine && setState('failed'),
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
