// One knowledge operation at a time: a second start while one runs is ignored, so a double
// click or a repeated submit can never send the same change twice.
import { useCallback, useEffect, useRef, useState } from 'react';

import { knowledgeFailureText } from './knowledge-requests';

export type LibraryNotice = 'refreshed' | 'organized' | 'registered' | 'saved' | 'shared' | 'rules';
/** Dialogs that hand focus back to the control that opened them. */
export type FocusKey = 'rules' | 'reading' | 'history' | 'editor';

export interface OperationRunner {
  busy: boolean;
  error: string;
  notice: LibraryNotice | null;
  setError: (text: string) => void;
  setNotice: (notice: LibraryNotice | null) => void;
  /** Runs `action` unless one runs; false when it was ignored or failed. */
  run: (action: () => Promise<void>, focusKey?: FocusKey) => Promise<boolean>;
  returnFocus: (key: FocusKey) => HTMLElement | null;
  /** False once the view was left; late results are dropped. */
  isMounted: () => boolean;
}

export function useOperationRunner(): OperationRunner {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState<LibraryNotice | null>(null);
  const running = useRef(false);
  const mounted = useRef(false);
  const focus = useRef<Partial<Record<FocusKey, HTMLElement | null>>>({});

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (action: () => Promise<void>, focusKey?: FocusKey) => {
    if (running.current) return false;
    if (focusKey) {
      const active = document.activeElement;
      focus.current[focusKey] = active instanceof HTMLElement ? active : null;
    }
    running.current = true;
    setBusy(true);
    setError('');
    setNotice(null);
    try {
      await action();
      return true;
    } catch (failure) {
      if (mounted.current) setError(knowledgeFailureText(failure));
      return false;
    } finally {
      running.current = false;
      if (mounted.current) setBusy(false);
    }
  }, []);

  const returnFocus = useCallback((key: FocusKey) => focus.current[key] ?? null, []);
  const isMounted = useCallback(() => mounted.current, []);

  return { busy, error, notice, setError, setNotice, run, returnFocus, isMounted };
}
