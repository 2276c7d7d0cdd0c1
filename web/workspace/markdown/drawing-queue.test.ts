import { describe, expect, it } from 'vitest';

import { createDrawingQueue, FEWEST_STEP_NODES, MOST_STEP_NODES, nextStepNodes, STEP_NODES, STEP_TARGET_MS } from './drawing-queue';

describe('nextStepNodes', () => {
  it.each([
    ['grows by no more than half after a quick step', 1_000, 1, 1_500],
    ['stops at the most a step may draw', MOST_STEP_NODES - 1, 1, MOST_STEP_NODES],
    ['keeps a step that fits its time', 3_000, STEP_TARGET_MS, 3_000],
    ['shrinks a step to what fits its time', 4_000, 2 * STEP_TARGET_MS, 2_000],
    ['draws the fewest however slow the last step', 1_000, 400 * STEP_TARGET_MS, FEWEST_STEP_NODES],
  ])('%s', (_case, last, spent, next) => {
    expect(nextStepNodes(last, spent)).toBe(next);
  });
});

/**
 * A queue whose frames come when the test says, on a clock the test moves; a step it runs without
 * waiting for a frame runs when the test says too (`soon`). A frame begins at the clock's time and
 * takes `drawingMs` to draw before its callbacks' steps run.
 */
function queueWithFrames() {
  let waiting: ((frameTime: number) => void)[] = [];
  let soon: (() => void)[] = [];
  const clock = { now: 0 };
  const queue = createDrawingQueue({
    frames: { request: (callback) => (waiting.push(callback), () => undefined) },
    afterFrame: (step) => step(),
    soon: (step) => soon.push(step),
    now: () => clock.now,
  });
  const run = (due: ((frameTime: number) => void)[], frameTime = clock.now) => {
    for (const callback of due) callback(frameTime);
    return due.length;
  };
  return {
    queue,
    clock,
    frame(drawingMs = 0) {
      const due = waiting;
      waiting = [];
      const began = clock.now;
      clock.now += drawingMs;
      return run(due, began);
    },
    soon() {
      const due = soon;
      soon = [];
      return run(due);
    },
  };
}

describe('createDrawingQueue', () => {
  it('does in one step as much as the budget allows, what is in view first, and at least one job; the first at once, each next after a frame', () => {
    const { queue, frame, soon } = queueWithFrames();
    const ran: string[] = [];
    const add = (name: string, cost: number, inView = false) => queue.add({ cost, run: () => ran.push(name) }, inView);
    add('a', STEP_NODES / 2);
    const b = add('b', STEP_NODES / 2);
    add('c', STEP_NODES / 2);
    add('seen', STEP_NODES / 2, true);
    b.setInView(true);
    add('huge', STEP_NODES * 10);
    expect(ran).toEqual([]);
    // No step ran since the last frame: the first does not wait for one.
    expect(soon()).toBe(1);
    expect(ran).toEqual(['seen', 'b']);
    expect(soon()).toBe(0);
    frame();
    expect(ran).toEqual(['seen', 'b', 'a', 'c']);
    frame();
    expect(ran.at(-1)).toBe('huge');
    // Nothing left: the frame after the last step asks for no step.
    frame();
    expect(frame()).toBe(0);
    expect(soon()).toBe(0);
    // Work that comes after a frame with no step in it is done at once again.
    add('later', 1);
    expect(soon()).toBe(1);
    expect(ran.at(-1)).toBe('later');
    add('after it', 1);
    expect(soon()).toBe(0);
    frame();
    expect(ran.at(-1)).toBe('after it');
  });

  it('drops a cancelled job, and takes smaller steps after slow ones', () => {
    const { queue, clock, frame, soon } = queueWithFrames();
    const ran: number[] = [];
    // Each job and its update take ten times what a whole step should.
    for (let index = 0; index < 40; index += 1) queue.add({ cost: FEWEST_STEP_NODES, run: () => ((clock.now += 10 * STEP_TARGET_MS), ran.push(index)) });
    queue.add({ cost: 1, run: () => ran.push(-1) }).cancel();
    soon();
    const steps: number[] = [ran.length];
    let before = ran.length;
    while (frame() > 0) {
      if (ran.length === before) continue;
      steps.push(ran.length - before);
      before = ran.length;
    }
    expect(steps[0]).toBe(STEP_NODES / FEWEST_STEP_NODES);
    expect(steps.slice(1).every((count) => count === 1)).toBe(true);
    expect(ran).not.toContain(-1);
    expect(ran).toHaveLength(40);
  });

  it('takes smaller steps after quick ones whose frames were slow to draw, and grows again once frames are quick', () => {
    const { queue, clock, frame, soon } = queueWithFrames();
    const ran: number[] = [];
    for (let index = 0; index < 400; index += 1) queue.add({ cost: FEWEST_STEP_NODES, run: () => ran.push(index) });
    const steps: number[] = [];
    let before = 0;
    const stepOnce = (next: () => number) => {
      next();
      steps.push(ran.length - before);
      before = ran.length;
    };
    // The first step is quick, and so is every step after it; the frames drawing them are not.
    stepOnce(soon);
    // The step's time passes before the frame begins; only the frame's own time counts.
    clock.now += 1_000;
    stepOnce(() => frame(4 * STEP_TARGET_MS));
    stepOnce(() => frame(4 * STEP_TARGET_MS));
    stepOnce(() => frame(0));
    stepOnce(() => frame(0));
    stepOnce(() => frame(0));
    // Jobs of the fewest nodes a step draws: 2,000 nodes; frames four times the target: a quarter,
    // then the fewest; quick frames: half as many again a step (375, 562, 843 nodes).
    expect(steps).toEqual([STEP_NODES / FEWEST_STEP_NODES, 2, 1, 1, 2, 3]);
  });
});
