// The stop button's request phases for the selected conversation. A stop is sent from "none" or
// "retry"; its answer moves "sending" to "confirming" or "retry"; a confirmation that the snapshot
// does not bring within 15 seconds moves "confirming" back to "retry", so the user may stop again.
import { useCallback, useEffect, useReducer } from 'react';

import { apiRequest } from '../../shell/api';
import { type Clock, useClock } from '../../shell/clock';
import { t } from '../../shell/messages';
import type { ConversationSubject, Viewer } from './conversation-access';
import { WRITE_TIMEOUT_MS } from './send-message';
import {
  STOP_CONFIRMATION_TIMEOUT_MS,
  STOP_UNCONFIRMED_TEXT,
  type StopControl,
  type StopPhase,
  type StopState,
  stopControl as stopControlOf,
  stopPhase as stopPhaseOf,
} from './stop-control';

export type StopEvent =
  | { type: 'stop-sent'; key: string }
  | { type: 'stop-answered'; key: string; ok: boolean }
  | { type: 'confirmation-timed-out'; key: string };

export const noStop: StopState = { phase: 'none' };

export function stopReducer(state: StopState, event: StopEvent): StopState {
  const own = state.phase !== 'none' && state.key === event.key;
  switch (event.type) {
    case 'stop-sent':
      // A stop already on its way, or waiting for its confirmation, is not sent twice.
      return own && (state.phase === 'sending' || state.phase === 'confirming') ? state : { phase: 'sending', key: event.key };
    case 'stop-answered':
      return own && state.phase === 'sending' ? { phase: event.ok ? 'confirming' : 'retry', key: event.key } : state;
    case 'confirmation-timed-out':
      return own && state.phase === 'confirming' ? { phase: 'retry', key: event.key } : state;
  }
}

export type StopClock = Pick<Clock, 'setTimeout' | 'clearTimeout'>;

export interface StopControlInput {
  subject: ConversationSubject | undefined;
  user: Viewer;
  busy: boolean;
  isLocked: () => boolean;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  setError: (text: string) => void;
  api?: typeof apiRequest;
  clock?: StopClock;
}

export interface StopControlState {
  control: StopControl | null;
  phase: StopPhase | null;
  stop: () => Promise<void>;
}

export function useStopControl({ subject, user, busy, isLocked, perform, setError, api = apiRequest, clock: ownClock }: StopControlInput): StopControlState {
  const pageClock = useClock();
  const clock = ownClock ?? pageClock;
  const control = stopControlOf(subject, user);
  const [state, dispatch] = useReducer(stopReducer, noStop);
  const phase = stopPhaseOf(control, state);

  // The confirmation time-out runs only while the snapshot has neither confirmed nor blocked the
  // stop and no write holds the gate; any change of those restarts it.
  const key = control?.key;
  const timed = Boolean(control && !control.confirming && !control.blocked && !busy && state.phase === 'confirming' && state.key === key);
  useEffect(() => {
    if (!timed || key === undefined) return undefined;
    const timer = clock.setTimeout(() => {
      dispatch({ type: 'confirmation-timed-out', key });
      setError(t(STOP_UNCONFIRMED_TEXT));
    }, STOP_CONFIRMATION_TIMEOUT_MS);
    return () => clock.clearTimeout(timer);
  }, [timed, key, control?.confirming, control?.blocked, busy, clock, setError]);

  const stop = useCallback(async () => {
    if (!control || phase === 'waiting' || phase === 'confirming' || isLocked()) return;
    const stopping = control;
    dispatch({ type: 'stop-sent', key: stopping.key });
    const ok = await perform(() => api(stopping.path, stopping.body, { timeoutMilliseconds: WRITE_TIMEOUT_MS }));
    dispatch({ type: 'stop-answered', key: stopping.key, ok });
  }, [control, phase, isLocked, perform, api]);

  return { control, phase, stop };
}
