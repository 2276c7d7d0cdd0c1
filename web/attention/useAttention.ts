// The attention controller: asks the local service every three seconds what needs the user,
// relays its news as a completion sound and (in the desktop window) a toast, collects the target
// of a clicked toast and saves the user's notification preferences.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';

import { apiReadIfChanged, apiRequest } from '../shell/api';
import { type Clock, useClock } from '../shell/clock';
import { ReaderUnavailable, type SnapshotReader, unchangedRead } from '../shell/live/snapshot-reader';
import { useSnapshotReader } from '../shell/live/use-snapshot-reader';
import { isDesktop, notifyAttention, takeNotificationTarget } from '../shell/bridge';
import { t } from '../shell/messages';
import { withTimeLimit } from '../shell/time-limit';
import {
  completionSoundFor,
  isValidNotificationTarget,
  silencesSound,
  toastFor,
  type AttentionCheck,
  type AttentionFilter,
  type AttentionPreferences,
} from './attention-records';
import { attentionReducer, initialAttentionState, type AttentionState } from './attention-state';
import { playCompletionSound } from './completion-sounds';

export const CHECK_LIMIT_MS = 10_000;
export const CHECK_PAUSE_MS = 3_000;
// A native command that never answers must not stop the polling that awaits it.
export const NATIVE_CALL_LIMIT_MS = 10_000;

export type OpenTarget = (target: string, itemKey?: string) => void;

export interface AttentionController extends AttentionState {
  setFilter: (filter: AttentionFilter) => void;
  preferences: (next: AttentionPreferences) => void;
  previewSound: (sound: string) => void;
  refresh: () => void;
}

export interface AttentionOptions {
  /** The pause between checks and the time the quiet hours are read at; the page clock by default. */
  clock?: Pick<Clock, 'now' | 'setTimeout' | 'clearTimeout'>;
  checkLimitMilliseconds?: number;
  pauseMilliseconds?: number;
}

function failureText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error && failure.message) return failure.message;
  return t('请求失败');
}

function readCheck(value: unknown): AttentionCheck {
  const answer = value as Partial<AttentionCheck> | null;
  if (
    typeof answer !== 'object' || answer === null ||
    !Array.isArray(answer.items) ||
    typeof answer.preferences !== 'object' || answer.preferences === null
  ) {
    throw new Error(t('请求失败'));
  }
  return { items: answer.items, preferences: answer.preferences, notifications: Array.isArray(answer.notifications) ? answer.notifications : [] };
}

const native = <T>(call: () => Promise<T>) => withTimeLimit(call(), NATIVE_CALL_LIMIT_MS);

type CheckReply = { changed: false } | { changed: true; value: unknown; text: string | null };

/**
 * The service's answer, read by the worker where one runs (which then holds the text it compares
 * with), else here; unchanged when it equals the answer on screen.
 */
async function readCheckReply(reader: SnapshotReader | null, shown: { text: string | null } | null, limitMilliseconds: number): Promise<CheckReply> {
  if (reader) {
    try {
      const value = await reader.fetchRead('/attention/check', shown !== null, { body: {}, limitMilliseconds });
      return value === unchangedRead ? { changed: false } : { changed: true, value, text: null };
    } catch (failure) {
      if (!(failure instanceof ReaderUnavailable)) throw failure;
    }
  }
  return apiReadIfChanged('/attention/check', shown?.text ?? null, { body: {}, timeoutMilliseconds: limitMilliseconds });
}

export function useAttention(key: string, openTarget: OpenTarget, options: AttentionOptions = {}): AttentionController {
  const pageClock = useClock();
  const { clock = pageClock, checkLimitMilliseconds = CHECK_LIMIT_MS, pauseMilliseconds = CHECK_PAUSE_MS } = options;
  const [state, dispatch] = useReducer(attentionReducer, initialAttentionState);
  // A restart of polling: a refresh or a successful save.
  const [generation, setGeneration] = useState(0);
  const openTargetRef = useRef(openTarget);
  openTargetRef.current = openTarget;
  const clockRef = useRef(clock);
  clockRef.current = clock;
  const audience = useRef(key);
  const saving = useRef(false);
  // The last reply taken in, while the state still shows exactly that reply (no failure, save or
  // change of audience since).
  const shownCheck = useRef<{ text: string | null; answer: AttentionCheck } | null>(null);
  // Thousands of items every three seconds are received and parsed off the page's thread.
  const reader = useSnapshotReader();
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    shownCheck.current = null;
    if (audience.current !== key) {
      audience.current = key;
      dispatch({ type: 'audience-changed' });
    }
    const run = { cancelled: false, timer: undefined as unknown, collecting: null as Promise<void> | null };

    const collect = (): Promise<void> => {
      if (!isDesktop) return Promise.resolve();
      run.collecting ??= native(takeNotificationTarget)
        .then((target) => {
          if (!run.cancelled && isValidNotificationTarget(target)) openTargetRef.current(target);
        })
        .catch(() => undefined)
        .finally(() => {
          run.collecting = null;
        });
      return run.collecting;
    };

    const relay = async (answer: AttentionCheck) => {
      const sound = completionSoundFor(answer, clockRef.current.now());
      if (sound) {
        try {
          await native(() => playCompletionSound(sound));
          if (!run.cancelled) dispatch({ type: 'sound-played', failed: false });
        } catch {
          if (!run.cancelled) dispatch({ type: 'sound-played', failed: true });
        }
      }
      const toast = isDesktop ? toastFor(answer.notifications) : null;
      if (run.cancelled || !toast) return;
      try {
        await native(() => notifyAttention(toast.target, toast.kind, toast.count, toast.silent));
        if (!run.cancelled) dispatch({ type: 'notified', error: '' });
      } catch (failure) {
        if (!run.cancelled) dispatch({ type: 'notified', error: failureText(failure) });
      }
    };

    const check = async () => {
      try {
        const reply = await readCheckReply(reader.current, shownCheck.current, checkLimitMilliseconds);
        if (run.cancelled) return;
        // A reply equal to the one on screen (thousands of items, every three seconds) is neither
        // parsed nor merged again, and renders nothing; its news is relayed as any reply's.
        let answer = shownCheck.current?.answer;
        if (reply.changed || !answer) {
          answer = readCheck(reply.changed ? reply.value : null);
          dispatch({ type: 'checked', snapshot: { items: answer.items, preferences: answer.preferences } });
          shownCheck.current = reply.changed ? { text: reply.text, answer } : null;
        }
        await relay(answer);
      } catch (failure) {
        shownCheck.current = null;
        if (!run.cancelled) dispatch({ type: 'failed', message: failureText(failure) });
      }
      if (run.cancelled) return;
      dispatch({ type: 'check-ended' });
      await collect();
      if (!run.cancelled) run.timer = clockRef.current.setTimeout(() => void check(), pauseMilliseconds);
    };

    const onFocus = () => void collect();
    dispatch({ type: 'run-started' });
    window.addEventListener('focus', onFocus);
    void check();
    return () => {
      run.cancelled = true;
      if (run.timer !== undefined) clockRef.current.clearTimeout(run.timer);
      window.removeEventListener('focus', onFocus);
    };
  }, [key, generation, checkLimitMilliseconds, pauseMilliseconds]);

  const savePreferences = useCallback((next: AttentionPreferences) => {
    if (saving.current) return;
    saving.current = true;
    const forAudience = audience.current;
    shownCheck.current = null;
    dispatch({ type: 'save-started' });
    void (async () => {
      try {
        const answer = await apiRequest<AttentionPreferences>('/attention/preferences', next);
        if (!mounted.current || audience.current !== forAudience) return;
        dispatch({ type: 'saved', preferences: answer });
        if (silencesSound(answer, clockRef.current.now())) {
          playCompletionSound('off').catch(() => undefined);
          dispatch({ type: 'sound-played', failed: false });
        }
        setGeneration((count) => count + 1);
      } catch (failure) {
        shownCheck.current = null;
        if (mounted.current) dispatch({ type: 'failed', message: failureText(failure) });
      } finally {
        saving.current = false;
        if (mounted.current) dispatch({ type: 'save-ended' });
      }
    })();
  }, []);

  const previewSound = useCallback((sound: string) => {
    native(() => playCompletionSound(sound)).then(
      () => mounted.current && dispatch({ type: 'sound-played', failed: false }),
      () => mounted.current && dispatch({ type: 'sound-played', failed: true }),
    );
  }, []);

  const refresh = useCallback(() => setGeneration((count) => count + 1), []);
  const setFilter = useCallback((filter: AttentionFilter) => dispatch({ type: 'filter', filter }), []);

  return useMemo(
    () => ({ ...state, setFilter, preferences: savePreferences, previewSound, refresh }),
    [state, setFilter, savePreferences, previewSound, refresh],
  );
}
