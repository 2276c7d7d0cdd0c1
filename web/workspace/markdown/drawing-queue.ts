// The markdown path's drawing work, done a frame at a time: a group of blocks put in the page, a
// parsed tree handed to its block, the next piece of a big tree or table. Each step does as much of
// the queued work as the budget allows, what is in view first, rendered at once in the same task:
// one update a frame, whose cost is the step's own. A step runs after the frame that draws the step
// before it; work that comes when no step has run since the last frame is done at once, in a task of
// its own, so that it is drawn in the coming frame (a streamed delta's trees, with the delta). The
// budget follows the time the last step took, and that of the frame that drew it, so a busy machine
// or a costly shape to lay out (quotes hundreds deep) takes smaller steps, not longer ones.
import { flushSync } from 'react-dom';

import { browserFrames, type FrameClock } from '../../shell/live/frame-batch';
import { pageInstance } from './page-instance';

export interface DrawingJob {
  /** About how many nodes the job draws. */
  cost: number;
  run(): void;
}

export interface QueuedDrawing {
  cancel(): void;
  /** Moves the job ahead of those out of view, or back behind them. */
  setInView(inView: boolean): void;
}

export interface DrawingQueue {
  add(job: DrawingJob, inView?: boolean): QueuedDrawing;
}

/** Nodes a first step draws, and the fewest and most a step draws. */
export const STEP_NODES = 2_000;
export const FEWEST_STEP_NODES = 250;
export const MOST_STEP_NODES = 5_000;
/** What a step (its jobs and the update they make) may take before the next is made smaller. */
export const STEP_TARGET_MS = 24;

/**
 * The nodes of the next step, from those of the last and the time it took: scaled to the target, at
 * most half as many again (one quick step says little) and within the fewest and the most.
 */
export function nextStepNodes(last: number, spentMs: number): number {
  const fitting = spentMs > 0 ? Math.floor((last * STEP_TARGET_MS) / spentMs) : MOST_STEP_NODES;
  return Math.max(FEWEST_STEP_NODES, Math.min(MOST_STEP_NODES, Math.floor(last * 1.5), fitting));
}

interface Entry extends DrawingJob {
  inView: boolean;
}

export interface DrawingQueueOptions {
  frames?: FrameClock;
  now?: () => number;
  /** Runs the step after the frame; a task of its own by default. */
  afterFrame?: (step: () => void) => void;
  /** Runs a step asked for when none has run since the last frame; a task of its own by default. */
  soon?: (step: () => void) => void;
}

export function createDrawingQueue(options: DrawingQueueOptions = {}): DrawingQueue {
  const frames = options.frames ?? browserFrames;
  const now = options.now ?? (() => performance.now());
  const inTaskOfItsOwn = (step: () => void) => void setTimeout(step, 0);
  const afterFrame = options.afterFrame ?? inTaskOfItsOwn;
  const soon = options.soon ?? inTaskOfItsOwn;
  // Insertion order within each: what was asked first is drawn first.
  const inView = new Map<number, Entry>();
  const later = new Map<number, Entry>();
  let lastId = 0;
  let requested = false;
  let budget = STEP_NODES;
  // Whether a step ran since the last frame: the next waits for the frame that draws it.
  let steppedSinceFrame = false;
  // The last step that filled its budget, which sizes the next; and when the frame that drew it
  // began, for a step run after that frame.
  let lastStep: { nodes: number; spentMs: number; endedAt: number } | null = null;
  let frameBegan: number | null = null;

  const step = () => {
    requested = false;
    const startedAt = now();
    if (lastStep) {
      // From the frame's start (or the last step's end, if the frame began while it ran) to this
      // step the browser styled, laid out and painted what the last step put in the page: a step
      // whose frame took longer than the step itself is sized by its frame.
      const frameMs = frameBegan === null ? 0 : startedAt - Math.max(frameBegan, lastStep.endedAt);
      budget = nextStepNodes(lastStep.nodes, Math.max(lastStep.spentMs, frameMs));
    }
    lastStep = null;
    frameBegan = null;
    if (!steppedSinceFrame) {
      steppedSinceFrame = true;
      frames.request(() => {
        steppedSinceFrame = false;
      });
    }
    let spent = 0;
    flushSync(() => {
      steps: for (const queue of [inView, later]) {
        for (const [id, entry] of queue) {
          if (spent > 0 && spent + entry.cost > budget) break steps;
          queue.delete(id);
          spent += entry.cost;
          entry.run();
        }
      }
    });
    // A step that did not fill its budget says little about a larger one.
    if (spent >= budget / 2) {
      const endedAt = now();
      lastStep = { nodes: budget, spentMs: endedAt - startedAt, endedAt };
    }
    request();
  };

  function request() {
    if (requested || inView.size + later.size === 0) return;
    requested = true;
    if (steppedSinceFrame) {
      frames.request((frameTime) => {
        frameBegan = frameTime;
        afterFrame(step);
      });
    } else soon(step);
  }

  return {
    add(job, startInView = false) {
      const id = (lastId += 1);
      const entry: Entry = { ...job, inView: startInView };
      (startInView ? inView : later).set(id, entry);
      request();
      return {
        cancel() {
          inView.delete(id);
          later.delete(id);
        },
        setInView(next) {
          if (entry.inView === next || !(entry.inView ? inView : later).delete(id)) return;
          entry.inView = next;
          (next ? inView : later).set(id, entry);
        },
      };
    },
  };
}

const page = pageInstance(() => createDrawingQueue());

/** The page's one drawing queue. */
export const drawingQueue = (): DrawingQueue => page.get();

/** Puts another queue in the page's place (tests: a fresh one each, as an earlier test's timers may be gone). */
export const replaceDrawingQueue = (queue: DrawingQueue): void => page.replace(queue);
