// A clock that moves only when a test says so: `advance` runs every timer that falls due on the
// way, in the order of their times, each with the clock standing at its own due time.
import type { Clock } from '../clock';

interface Pending {
  id: number;
  due: number;
  callback: () => void;
  every: number | null;
}

export interface ManualClock extends Clock {
  advance(ms: number): void;
  /** How many timers wait. */
  pending(): number;
}

export function manualClock(start = 1_700_000_000_000): ManualClock {
  let time = start;
  let nextID = 1;
  const timers = new Map<number, Pending>();
  const add = (callback: () => void, ms: number, every: number | null) => {
    const id = nextID++;
    timers.set(id, { id, due: time + Math.max(0, ms), callback, every });
    return id;
  };
  const clear = (handle: unknown) => void timers.delete(handle as number);
  return {
    now: () => time,
    setTimeout: (callback, ms) => add(callback, ms, null),
    clearTimeout: clear,
    setInterval: (callback, ms) => add(callback, ms, Math.max(1, ms)),
    clearInterval: clear,
    pending: () => timers.size,
    advance(ms) {
      const end = time + ms;
      for (;;) {
        let first: Pending | undefined;
        for (const timer of timers.values()) if (timer.due <= end && (!first || timer.due < first.due || (timer.due === first.due && timer.id < first.id))) first = timer;
        if (!first) break;
        time = first.due;
        if (first.every === null) timers.delete(first.id);
        else first.due += first.every;
        first.callback();
      }
      time = end;
    },
  };
}
