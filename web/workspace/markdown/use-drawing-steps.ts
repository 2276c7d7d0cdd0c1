// How many parts of a long text are drawn, advanced a step a frame (text-steps.ts). Each step
// starts once the frame that drew the last one is done. Parts added later, as a reply streams in,
// are drawn by the next step without undoing those already drawn.
import { useEffect, useRef, useState } from 'react';

import { useClock } from '../../shell/clock';
import { browserFrames } from '../../shell/live/frame-batch';
import { nextDrawn } from './text-steps';

export function useDrawingSteps(lengths: readonly number[]): number {
  const clock = useClock();
  const [drawn, setDrawn] = useState(() => nextDrawn(lengths, 0));
  // Read when the step runs: a streamed delta changes the lengths but must not put the step off.
  const latest = useRef(lengths);
  latest.current = lengths;
  const pending = drawn < lengths.length;
  useEffect(() => {
    if (!pending) return undefined;
    let timer: unknown;
    const cancelFrame = browserFrames.request(() => {
      timer = clock.setTimeout(() => setDrawn((count) => nextDrawn(latest.current, count)), 0);
    });
    return () => {
      cancelFrame();
      clock.clearTimeout(timer);
    };
  }, [clock, drawn, pending]);
  return Math.min(drawn, lengths.length);
}
