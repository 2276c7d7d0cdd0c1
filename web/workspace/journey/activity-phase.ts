// Whether an activity line shows the live work, briefly confirms "已完成", or folds into a record.
// The confirmation holds while the user is engaged with the block (it is open, focused or has a
// text selection) so that nothing folds away under the reader.
import { type RefObject, useEffect, useReducer, useRef, useState } from 'react';

import { type Clock, useClock } from '../../shell/clock';
import { usePageVisible } from '../../shell/page-visibility';
import { selectedRange } from '../../shell/selected-range';
import { prefersReducedMotion } from '../../shell/view-transition';
import type { ActivitySummaryRecord } from './activity-summary';
import type { Journey } from './journey';

export const CONFIRMATION_HOLD_MS = 650;
export const FOLD_MS = 200;

export type ActivityPhase = 'active' | 'confirming' | 'quiet';

export interface ActivityPhaseState {
  phase: ActivityPhase;
  folding: boolean;
  archivedNow: boolean;
}

export type ActivityPhaseAction = { type: 'show'; phase: ActivityPhase } | { type: 'hold' } | { type: 'fold' } | { type: 'archive' };

export function activityPhaseReducer(state: ActivityPhaseState, action: ActivityPhaseAction): ActivityPhaseState {
  const next: ActivityPhaseState =
    action.type === 'show'
      ? { phase: action.phase, folding: false, archivedNow: action.phase === 'quiet' && state.phase === 'quiet' && state.archivedNow }
      : action.type === 'hold'
        ? { phase: 'confirming', folding: false, archivedNow: false }
        : action.type === 'fold'
          ? { phase: 'confirming', folding: true, archivedNow: false }
          : { phase: 'quiet', folding: false, archivedNow: true };
  return next.phase === state.phase && next.folding === state.folding && next.archivedNow === state.archivedNow ? state : next;
}

export type PhaseClock = Pick<Clock, 'now' | 'setTimeout' | 'clearTimeout'>;

interface Confirmation {
  key: string;
  endedAt: number;
  foldAt: number | null;
  done: boolean;
}

function selectionInside(container: Element | null): boolean {
  const range = selectedRange(document);
  if (!container || !range || document.getSelection()?.toString() === '') return false;
  return range.intersectsNode(container);
}

export function journeyShowsActivity(journey: Journey): boolean {
  return (
    journey.stages.some((stage) => stage.kind === 'execution' && !stage.historical && stage.state === 'active') ||
    journey.groups.some((group) => group.fresh && group.counts.active > 0)
  );
}

export function useActivityPhase(
  journey: Journey,
  summary: ActivitySummaryRecord,
  live: boolean,
  expanded: boolean,
  processID: string,
  sectionRef: RefObject<HTMLElement | null>,
  ownClock?: PhaseClock,
): ActivityPhaseState {
  const pageClock = useClock();
  const clock = ownClock ?? pageClock;
  const visible = usePageVisible();
  const maySettle = summary.tone === 'settled' && journey.canSettle;
  const forced = journey.historical || !live;
  const initial: ActivityPhase = forced || journey.canSettle ? 'quiet' : 'active';
  const watching = live && journey.fresh && !journey.historical && visible;
  const activitySeen = journeyShowsActivity(journey);
  const [state, dispatch] = useReducer(activityPhaseReducer, initial, (phase): ActivityPhaseState => ({ phase, folding: false, archivedNow: false }));
  const seen = useRef(new Set<string>());
  const lastKey = useRef(journey.key);
  const confirmation = useRef<Confirmation | null>(null);
  const collapseFocus = useRef<Element | null>(null);
  const [tick, setTick] = useState(0);
  const confirming = state.phase === 'confirming';

  useEffect(() => {
    if (!expanded) collapseFocus.current = document.activeElement;
  }, [expanded]);

  useEffect(() => {
    if (!confirming) return undefined;
    const rerun = () => setTick((count) => count + 1);
    document.addEventListener('selectionchange', rerun);
    document.addEventListener('focusin', rerun);
    document.addEventListener('focusout', rerun);
    return () => {
      document.removeEventListener('selectionchange', rerun);
      document.removeEventListener('focusin', rerun);
      document.removeEventListener('focusout', rerun);
    };
  }, [confirming]);

  useEffect(() => {
    const key = journey.key;
    const keyChanged = lastKey.current !== key;
    lastKey.current = key;
    if (watching && activitySeen) seen.current.add(key);
    if (forced) {
      confirmation.current = null;
      dispatch({ type: 'show', phase: 'quiet' });
      return undefined;
    }
    if (!maySettle) {
      confirmation.current = null;
      dispatch({ type: 'show', phase: seen.current.has(key) ? 'active' : initial });
      return undefined;
    }
    if (keyChanged || !watching) {
      confirmation.current = null;
      seen.current.delete(key);
      dispatch({ type: 'show', phase: 'quiet' });
      return undefined;
    }
    if (!confirmation.current || confirmation.current.key !== key) {
      if (!seen.current.has(key)) {
        dispatch({ type: 'show', phase: 'quiet' });
        return undefined;
      }
      confirmation.current = { key, endedAt: clock.now(), foldAt: null, done: false };
    }
    const current = confirmation.current;
    if (current.done) return undefined;
    const finish = (archived: boolean) => {
      current.done = true;
      seen.current.delete(key);
      dispatch(archived ? { type: 'archive' } : { type: 'show', phase: 'quiet' });
    };
    const section = sectionRef.current;
    const focused = document.activeElement;
    const detail = document.getElementById(processID);
    const engaged =
      expanded ||
      Boolean(section && focused && section.contains(focused) && focused !== collapseFocus.current) ||
      Boolean(detail && focused && detail.contains(focused)) ||
      selectionInside(section?.closest('.conversation-body') ?? section ?? null);
    if (engaged) {
      current.foldAt = null;
      dispatch({ type: 'hold' });
      return undefined;
    }
    const now = clock.now();
    const rerunIn = (delay: number) => {
      const timer = clock.setTimeout(() => setTick((count) => count + 1), delay);
      return () => clock.clearTimeout(timer);
    };
    const holdLeft = current.endedAt + CONFIRMATION_HOLD_MS - now;
    if (holdLeft > 0) {
      dispatch({ type: 'hold' });
      return rerunIn(holdLeft);
    }
    if (prefersReducedMotion()) {
      finish(false);
      return undefined;
    }
    current.foldAt ??= now;
    const foldLeft = current.foldAt + FOLD_MS - now;
    if (foldLeft > 0) {
      dispatch({ type: 'fold' });
      return rerunIn(foldLeft);
    }
    finish(true);
    return undefined;
  }, [journey.key, maySettle, forced, initial, watching, activitySeen, expanded, processID, sectionRef, clock, tick]);

  return state;
}
