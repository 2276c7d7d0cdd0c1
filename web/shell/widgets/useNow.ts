import { useEffect, useReducer } from 'react';

export const NOW_TICK_MS = 3000;

// Relative times ("2 minutes ago") need a fresh render now and then, but only while shown.
export function useNow(active: boolean, tickMilliseconds = NOW_TICK_MS): number {
  const [, tick] = useReducer((count: number) => count + 1, 0);
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(tick, tickMilliseconds);
    return () => clearInterval(timer);
  }, [active, tickMilliseconds]);
  return Date.now();
}
