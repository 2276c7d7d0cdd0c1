// The busy gate: one write at a time, and the snapshot refreshed after each. The lock is a ref so
// that a second click in the same tick is refused before any render.
import { useCallback, useEffect, useRef, useState } from 'react';

import { t, translateServiceText } from '../../shell/messages';
import { withTimeLimit } from '../../shell/time-limit';

export const REFRESH_FAILED_TEXT = '会话列表暂时无法更新，正在等待状态恢复。';
/** A refresh that has not settled by then counts as failed, and the gate opens again. */
export const REFRESH_WAIT_LIMIT_MS = 15_000;

export function failureMessage(failure: unknown): string {
  if (failure instanceof Error) return translateServiceText(failure.message) || t('请求失败');
  if (typeof failure === 'string' && failure !== '') return translateServiceText(failure);
  return t('请求失败');
}

/**
 * Shows a notice, given by its message key and slot values (or '' for none): kept untranslated, it
 * is drawn in the interface's language at every render, so a switch of language redraws it.
 */
export type NoticeSetter = (key: string, values?: Readonly<Record<string, unknown>>) => void;

export interface BusyGate {
  busy: boolean;
  error: string;
  /** The notice in the current language. */
  notice: string;
  setError: (text: string) => void;
  setNotice: NoticeSetter;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  isLocked: () => boolean;
}

/** `mounted` tells whether the gate's owner is still shown; by default the gate's own component. */
export function usePerform(
  refresh: () => Promise<unknown>,
  mountedRef?: { current: boolean },
  refreshWaitLimit = REFRESH_WAIT_LIMIT_MS,
): BusyGate {
  const ownMounted = useRef(true);
  useEffect(() => {
    ownMounted.current = true;
    return () => {
      ownMounted.current = false;
    };
  }, []);
  const mounted = mountedRef ?? ownMounted;
  const lock = useRef(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNoticeMessage] = useState<{ key: string; values?: Readonly<Record<string, unknown>> }>({ key: '' });
  const setNotice = useCallback<NoticeSetter>((key, values) => setNoticeMessage({ key, ...(values ? { values } : {}) }), []);
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;

  const perform = useCallback(
    async (action: () => Promise<unknown>) => {
      if (lock.current) return false;
      lock.current = true;
      setBusy(true);
      setError('');
      setNotice('');
      let ok = false;
      let message = '';
      try {
        await action();
        ok = true;
      } catch (failure) {
        message = failureMessage(failure);
      }
      if (mounted.current && message) setError(message);
      try {
        await withTimeLimit(refreshRef.current(), refreshWaitLimit);
      } catch {
        if (mounted.current && !message) setError(t(REFRESH_FAILED_TEXT));
      }
      lock.current = false;
      if (mounted.current) setBusy(false);
      return ok;
    },
    [mounted, refreshWaitLimit, setNotice],
  );
  const isLocked = useCallback(() => lock.current, []);
  return { busy, error, notice: notice.key === '' ? '' : t(notice.key, notice.values), setError, setNotice, perform, isLocked };
}
