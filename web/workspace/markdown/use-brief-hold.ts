// A text that waits for its formatting is held out of sight for a moment after it is first drawn:
// an ordinary block's tree comes well within it, so the reader never sees its marks ("**", "#")
// flash before the formatted block replaces them. A text still waiting after the moment (a slow or
// hostile parse) is shown as it is. Held by visibility, so the block keeps its place and height.
import { useEffect, useState } from 'react';

import { useClock } from '../../shell/clock';

/** How long a waiting text stays out of sight; a longer wait shows the text as it is. */
export const PLAIN_TEXT_HOLD_MS = 400;

/** Whether the text is held now: it was waiting when first drawn, still is, and the moment is not over. */
export function useBriefHold(waiting: boolean): boolean {
  const clock = useClock();
  const [holding, setHolding] = useState(waiting);
  useEffect(() => {
    if (!holding) return undefined;
    const timer = clock.setTimeout(() => setHolding(false), PLAIN_TEXT_HOLD_MS);
    return () => clock.clearTimeout(timer);
  }, [clock, holding]);
  return holding && waiting;
}
