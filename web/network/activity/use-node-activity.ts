// Polls this Node's activity report once a second while the page is shown, for the owner only.
// One request is in flight at a time: the next starts a second after the previous one ended.
import { useEffect, useMemo, useReducer } from 'react';

import { apiRequest } from '../../shell/api';
import { isActivityFresh } from '../model-activity';
import type { NodeActivityResult, NodeActivitySnapshot } from './node-activity-records';
import { type Clock, useClock } from '../../shell/clock';
import { usePageVisible } from '../../shell/page-visibility';

export const ACTIVITY_REQUEST_LIMIT_MS = 4_000;
export const ACTIVITY_POLL_GAP_MS = 1_000;
export const ACTIVITY_TICK_MS = 1_000;

export interface NodeActivityOptions {
  /** The poll's pause, the ticks that age the report, and the wall time; the page clock by default. */
  clock?: Clock;
  request?: (signal: AbortSignal) => Promise<NodeActivitySnapshot>;
}

export function requestNodeActivity(signal: AbortSignal): Promise<NodeActivitySnapshot> {
  return apiRequest<NodeActivitySnapshot>('/node-activity', undefined, { timeoutMilliseconds: ACTIVITY_REQUEST_LIMIT_MS, signal });
}

type Phase = 'loading' | 'settled';

interface PollState {
  phase: Phase;
  /** The loop (identity, enabled, visibility) the stored reply belongs to. */
  loop: string;
  snapshot: NodeActivitySnapshot | null;
  at: number;
  now: number;
}

type PollEvent =
  | { type: 'restart'; loop: string }
  | { type: 'reply'; loop: string; snapshot: NodeActivitySnapshot; at: number }
  | { type: 'failure'; loop: string }
  | { type: 'tick'; at: number };

export function pollReducer(state: PollState, event: PollEvent): PollState {
  switch (event.type) {
    case 'restart':
      return { phase: 'loading', loop: event.loop, snapshot: null, at: 0, now: state.now };
    case 'reply':
      if (event.loop !== state.loop) return state;
      return { ...state, phase: 'settled', snapshot: event.snapshot, at: event.at, now: event.at };
    case 'failure':
      if (event.loop !== state.loop) return state;
      return { ...state, phase: 'settled', snapshot: null, at: 0 };
    case 'tick':
      // While replies arrive each second they move the clock themselves: a tick within a second of
      // the last reply changes nothing, and returning the same state spares the rail a redraw.
      if (event.at - state.at < ACTIVITY_TICK_MS) return state;
      return { ...state, now: event.at };
  }
}

export function useNodeActivity(identity: string, enabled: boolean, options: NodeActivityOptions = {}): NodeActivityResult {
  const pageClock = useClock();
  const clock = options.clock ?? pageClock;
  const request = options.request ?? requestNodeActivity;
  const visible = usePageVisible();
  const loop = `${enabled}:${visible}:${identity}`;
  const [state, dispatch] = useReducer(pollReducer, undefined, () => ({
    phase: 'loading' as Phase,
    loop,
    snapshot: null,
    at: 0,
    now: clock.now(),
  }));

  useEffect(() => {
    dispatch({ type: 'restart', loop });
    if (!enabled || !visible) return;
    let stopped = false;
    let controller: AbortController | undefined;
    let timer: unknown;
    const poll = async () => {
      controller = new AbortController();
      try {
        const snapshot = await request(controller.signal);
        if (!stopped) dispatch({ type: 'reply', loop, snapshot, at: clock.now() });
      } catch {
        if (!stopped) dispatch({ type: 'failure', loop });
      }
      if (!stopped) timer = clock.setTimeout(() => void poll(), ACTIVITY_POLL_GAP_MS);
    };
    void poll();
    return () => {
      stopped = true;
      controller?.abort();
      if (timer !== undefined) clock.clearTimeout(timer);
    };
    // The loop key holds identity, enabled and visibility; the request and clock are fixed per use.
  }, [loop]);

  useEffect(() => {
    if (!visible) return;
    const timer = clock.setInterval(() => dispatch({ type: 'tick', at: clock.now() }), ACTIVITY_TICK_MS);
    return () => clock.clearInterval(timer);
  }, [visible]);

  const current = state.loop === loop;
  const fresh = current && state.snapshot !== null && isActivityFresh(state.at, state.now, enabled, visible);
  const snapshot = fresh ? state.snapshot : null;
  const loading = !current || state.phase === 'loading';
  // The same object while the report is the same: it is handed down by context, and a new object
  // would draw every reader of it again whenever the workspace draws.
  return useMemo(() => ({ snapshot, now: state.now, visible, loading }), [snapshot, state.now, visible, loading]);
}
