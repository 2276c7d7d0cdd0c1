// The markdown path's drawing work, done a frame at a time: a group of blocks put in the page, a
// parsed tree handed to its block, the next piece of a big tree or table. Each step runs after a
// frame (so the step before it is drawn) and does as much of the queued work as the budget allows,
// what is in view first, all of it in one task: the page then renders it as one update. The budget
// follows the time the last steps took, so a busy machine takes smaller steps, not longer ones.
import { browserFrames, type FrameClock } from '../../shell/live/frame-batch';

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
export const MOST_STEP_NODES = 16_000;
/** What a step (its update, and the frame that shows it) may take before the next is made smaller. */
export const STEP_TARGET_MS = 40;

/** The nodes of the next step, from those of the last and the time from its start to this one. */
export function nextStepNodes(last: number, spentMs: number): number {
  const fitting = spentMs > 0 ? Math.floor((last * STEP_TARGET_MS) / spentMs) : MOST_STEP_NODES;
  return Math.max(FEWEST_STEP_NODES, Math.min(MOST_STEP_NODES, last * 2, fitting));
}

interface Entry extends DrawingJob {
  inView: boolean;
}

export interface DrawingQueueOptions {
  frames?: FrameClock;
  now?: () => number;
  /** Runs the step after the frame; a task of its own by default. */
  afterFrame?: (step: () => void) => void;
}

export function createDrawingQueue(options: DrawingQueueOptions = {}): DrawingQueue {
  const frames = options.frames ?? browserFrames;
  const now = options.now ?? (() => performance.now());
  const afterFrame = options.afterFrame ?? ((step) => void setTimeout(step, 0));
  // Insertion order within each: what was asked first is drawn first.
  const inView = new Map<number, Entry>();
  const later = new Map<number, Entry>();
  let lastId = 0;
  let requested = false;
  let budget = STEP_NODES;
  let lastStepAt: number | null = null;

  const step = () => {
    requested = false;
    const startedAt = now();
    if (lastStepAt !== null) budget = nextStepNodes(budget, startedAt - lastStepAt);
    let spent = 0;
    steps: for (const queue of [inView, later]) {
      for (const [id, entry] of queue) {
        if (spent > 0 && spent + entry.cost > budget) break steps;
        queue.delete(id);
        spent += entry.cost;
        entry.run();
      }
    }
    // Time spent waiting for work is no step's cost.
    lastStepAt = inView.size + later.size > 0 ? startedAt : null;
    request();
  };

  function request() {
    if (requested || inView.size + later.size === 0) return;
    requested = true;
    frames.request(() => afterFrame(step));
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

let shared: DrawingQueue | null = null;

/** The page's one drawing queue. */
export function drawingQueue(): DrawingQueue {
  shared ??= createDrawingQueue();
  return shared;
}

/** Puts another queue in the page's place (tests: a fresh one each, as an earlier test's timers may be gone). */
export function replaceDrawingQueue(queue: DrawingQueue): void {
  shared = queue;
}
