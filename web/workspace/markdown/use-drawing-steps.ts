// How many parts of a long text are drawn, advanced a step at a time through the drawing queue
// (text-steps.ts sizes a step). Parts added later, as a reply streams in, are drawn by the next step
// without undoing those already drawn.
import { useEffect, useRef, useState } from 'react';

import { drawingCost } from './drawing-cost';
import { drawingQueue } from './drawing-queue';
import { nextDrawn } from './text-steps';

export function useDrawingSteps(lengths: readonly number[]): number {
  const [drawn, setDrawn] = useState(() => nextDrawn(lengths, 0));
  // Read when the step runs: a streamed delta changes the lengths but must not put the step off.
  const latest = useRef(lengths);
  latest.current = lengths;
  const pending = drawn < lengths.length;
  useEffect(() => {
    if (!pending) return undefined;
    const next = nextDrawn(latest.current, drawn);
    let characters = 0;
    for (let index = drawn; index < next; index += 1) characters += latest.current[index]!;
    const job = drawingQueue().add({ cost: drawingCost(0, characters), run: () => setDrawn((count) => nextDrawn(latest.current, count)) });
    return () => job.cancel();
  }, [drawn, pending]);
  return Math.min(drawn, lengths.length);
}
