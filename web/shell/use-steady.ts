// Callbacks that keep their identity across renders, so that memoised children given them are not
// drawn again only because a parent made a new function.
import { useCallback, useRef } from 'react';

/** A callback that keeps its identity while always calling the newest function. */
export function useSteady<Args extends unknown[], Result>(callback: (...args: Args) => Result): (...args: Args) => Result {
  const newest = useRef(callback);
  newest.current = callback;
  return useCallback((...args: Args) => newest.current(...args), []);
}

/** As `useSteady`, for a callback that may be absent: absent stays absent. */
export function useSteadyOptional<Args extends unknown[], Result>(callback: ((...args: Args) => Result) | undefined): ((...args: Args) => Result) | undefined {
  const newest = useRef(callback);
  newest.current = callback;
  const steady = useCallback((...args: Args) => newest.current!(...args), []);
  return callback ? steady : undefined;
}
