// A long table is drawn, and marked for a new search query, in steps of one frame each. A step's
// cost is mostly the style, layout and paint of the rows it adds or changes, which only the frame
// after it shows; so each step takes as many chunks as the previous step's time says fit the
// budget, and a busy machine draws smaller steps instead of longer ones. A step also pays for
// whatever of the page it moves (the rest of the transcript): the budget leaves room for it within
// a frame instead of cutting the steps to a chunk each, which would only add frames.

/** What one step (its update, the frame that draws it) may take. */
export const STEP_BUDGET_MS = 100;
/** The most chunks one step takes, however fast the machine. */
export const MAX_STEP_CHUNKS = 4;

/**
 * The chunks of the next step, from those of the last step and the time it took: scaled to the
 * budget, at most twice the last (one quick step says little) and at least one.
 */
export function nextStepChunks(last: number, spentMs: number, budgetMs = STEP_BUDGET_MS, most = MAX_STEP_CHUNKS): number {
  const fitting = spentMs > 0 ? Math.floor((last * budgetMs) / spentMs) : most;
  return Math.max(1, Math.min(most, last * 2, fitting));
}

/**
 * The query each drawn chunk is marked with (one entry a drawn chunk) after a step of `chunks`
 * chunks: chunks still marked for an earlier query are marked again first, in order, then the next
 * of the `ready` (parsed) chunks are drawn with the query. The same list when nothing is left.
 */
export function tableStep(marked: readonly string[], ready: number, query: string, chunks: number): readonly string[] {
  let left = chunks;
  let next: string[] | null = null;
  for (let index = 0; index < marked.length && left > 0; index += 1) {
    if (marked[index] === query) continue;
    next ??= marked.slice();
    next[index] = query;
    left -= 1;
  }
  if (left > 0 && marked.length < ready) {
    next ??= marked.slice();
    while (left > 0 && next.length < ready) {
      next.push(query);
      left -= 1;
    }
  }
  return next ?? marked;
}

/** Whether a step has anything to do. */
export function tableStepPending(marked: readonly string[], ready: number, query: string): boolean {
  return tableStep(marked, ready, query, 1) !== marked;
}
