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

export interface BusyGate {
  busy: boolean;
  error: string;
  notice: string;
  setError: (text: string) => void;
  setNotice: (text: string) => void;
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
  const [notice, setNotice] = useState('');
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
    [mounted, refreshWaitLimit],
  );
  const isLocked = useCallback(() => lock.current, []);
  return { busy, error, notice, setError, setNotice, perform, isLocked };
}
