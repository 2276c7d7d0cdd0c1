import { describe, expect, it } from 'vitest';

import { MAX_STEP_CHUNKS, nextStepChunks, STEP_BUDGET_MS, tableStep, tableStepPending } from './table-steps';

describe('nextStepChunks', () => {
  it.each([
    ['grows no more than twice after a quick step', 1, 1, 2],
    ['stops at the most a step may take', 4, 1, MAX_STEP_CHUNKS],
    ['keeps a step that fits the budget', 3, STEP_BUDGET_MS, 3],
    ['shrinks a step to what fits the budget', 4, 2 * STEP_BUDGET_MS, 2],
    ['takes one chunk however slow the last step', 1, 40 * STEP_BUDGET_MS, 1],
    ['takes the most when no time was seen', 2, 0, MAX_STEP_CHUNKS],
  ])('%s', (_case, last, spent, next) => {
    expect(nextStepChunks(last, spent)).toBe(next);
  });
});

describe('tableStep', () => {
  it.each([
    ['draws the next ready chunks with the query', [], 3, 'q', 2, ['q', 'q']],
    ['draws no chunk that is not parsed yet', ['q'], 2, 'q', 4, ['q', 'q']],
    ['marks chunks drawn for an earlier query before drawing more', ['a', 'q', 'a'], 5, 'q', 3, ['q', 'q', 'q', 'q']],
    ['marks a step of chunks again, in order', ['a', 'a', 'a'], 3, 'q', 2, ['q', 'q', 'a']],
    ['drops the marks as a step too', ['q', 'q'], 2, '', 1, ['', 'q']],
  ])('%s', (_case, marked, ready, query, chunks, next) => {
    expect(tableStep(marked, ready, query, chunks)).toEqual(next);
  });

  it('gives the same list, and nothing pending, once every ready chunk is drawn for the query', () => {
    const marked = ['q', 'q'];
    expect(tableStep(marked, 2, 'q', 4)).toBe(marked);
    expect(tableStepPending(marked, 2, 'q')).toBe(false);
    expect(tableStepPending(marked, 3, 'q')).toBe(true);
    expect(tableStepPending(marked, 2, 'r')).toBe(true);
  });
});
