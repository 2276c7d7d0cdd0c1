import { useEffect, useReducer } from 'react';

import { useClock } from '../clock';

export const NOW_TICK_MS = 3000;

// Relative times ("2 minutes ago") need a fresh render now and then, but only while shown.
export function useNow(active: boolean, tickMilliseconds = NOW_TICK_MS): number {
  const clock = useClock();
  const [, tick] = useReducer((count: number) => count + 1, 0);
  useEffect(() => {
    if (!active) return;
    const timer = clock.setInterval(tick, tickMilliseconds);
    return () => clock.clearInterval(timer);
  }, [active, tickMilliseconds, clock]);
  return clock.now();
}
