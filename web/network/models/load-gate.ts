import { useEffect, useRef } from 'react';
import { useClock } from '../../shell/clock';

/**
 * Numbers loads and operations so that only the latest one's result is used, and nothing lands
 * after the view has gone.
 */
export function useLoadGate() {
  const latest = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return {
    begin: () => ++latest.current,
    isLatest: (number: number) => mounted.current && number === latest.current,
    get mounted() {
      return mounted.current;
    },
  };
}

/** Runs `work` `delay` ms after `active` turned or stayed true and the previous run ended. */
export function useQuietReload(active: boolean, delay: number, work: () => Promise<unknown>, round: unknown) {
  const clock = useClock();
  const workRef = useRef(work);
  workRef.current = work;
  useEffect(() => {
    if (!active) return;
    let stopped = false;
    const timer = clock.setTimeout(() => {
      if (!stopped) void workRef.current();
    }, delay);
    return () => {
      stopped = true;
      clock.clearTimeout(timer);
    };
  }, [active, delay, round]);
}
