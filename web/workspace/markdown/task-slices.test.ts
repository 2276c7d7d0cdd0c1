import { describe, expect, it } from 'vitest';

import { createTaskSlices, SLICE_MS } from './task-slices';

/** Slices run when the test says; each job takes `jobMs` of the clock. */
function slicesWithClock(jobMs: number) {
  let clock = 0;
  const scheduled: (() => void)[] = [];
  const slices = createTaskSlices({ now: () => clock, schedule: (slice) => scheduled.push(slice) });
  const ran: number[] = [];
  const job = (name: number) => () => {
    ran.push(name);
    clock += jobMs;
  };
  const runSlice = () => scheduled.shift()!();
  return { slices, ran, job, runSlice, scheduled };
}

describe('work ahead of need', () => {
  it('runs in the order it came, in tasks of its own that end once they took a slice', () => {
    const { slices, ran, job, runSlice, scheduled } = slicesWithClock(2);
    for (let name = 0; name < 7; name += 1) slices.add(job(name));
    expect(ran).toEqual([]);
    expect(scheduled).toHaveLength(1);
    const perSlice = Math.ceil(SLICE_MS / 2);
    runSlice();
    expect(ran).toEqual([0, 1, 2].slice(0, perSlice));
    while (scheduled.length > 0) runSlice();
    expect(ran).toEqual([0, 1, 2, 3, 4, 5, 6]);
  });

  it('runs a job wanted at once at once, and never again; a cancelled one never', () => {
    const { slices, ran, job, runSlice, scheduled } = slicesWithClock(0);
    slices.add(job(1));
    const wanted = slices.add(job(2));
    const dropped = slices.add(job(3));
    wanted.now();
    dropped.cancel();
    expect(ran).toEqual([2]);
    while (scheduled.length > 0) runSlice();
    wanted.now();
    expect(ran).toEqual([2, 1]);
  });

  it('goes on with the rest in the next slice when a job fails', () => {
    const { slices, ran, job, runSlice, scheduled } = slicesWithClock(0);
    slices.add(() => {
      throw new Error('a fault of one job');
    });
    slices.add(job(1));
    expect(runSlice).toThrow('a fault of one job');
    while (scheduled.length > 0) runSlice();
    expect(ran).toEqual([1]);
  });
});
