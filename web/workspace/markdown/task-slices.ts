// Work the page does ahead of need, a slice at a time: each slice is a task of its own that runs
// jobs in the order they came until it has taken a few milliseconds. A job wanted at once (its part
// of the reply came near the view) runs at once. Asking for the trees of a long reply's groups far
// from the view is such work: done in the task that opens the reply, it would make that task grow
// with the reply's length.
import { pageInstance } from './page-instance';

export interface SlicedJob {
  cancel(): void;
  /** Runs the job now, if it has not run. */
  now(): void;
}

export interface TaskSlices {
  add(run: () => void): SlicedJob;
}

/** How long a slice goes on taking jobs. */
export const SLICE_MS = 5;

export interface TaskSlicesOptions {
  now?: () => number;
  /** Runs a slice in a task of its own. */
  schedule?: (slice: () => void) => void;
}

export function createTaskSlices(options: TaskSlicesOptions = {}): TaskSlices {
  const now = options.now ?? (() => performance.now());
  const schedule = options.schedule ?? ((slice) => void setTimeout(slice, 0));
  const jobs = new Map<number, () => void>();
  let lastId = 0;
  let scheduled = false;

  const slice = () => {
    scheduled = false;
    const startedAt = now();
    try {
      for (const [id, run] of jobs) {
        jobs.delete(id);
        run();
        if (now() - startedAt >= SLICE_MS) break;
      }
    } finally {
      request();
    }
  };

  function request() {
    if (scheduled || jobs.size === 0) return;
    scheduled = true;
    schedule(slice);
  }

  return {
    add(run) {
      const id = (lastId += 1);
      jobs.set(id, run);
      request();
      return {
        cancel: () => void jobs.delete(id),
        now() {
          if (jobs.delete(id)) run();
        },
      };
    },
  };
}

const page = pageInstance(() => createTaskSlices());

/** The page's one queue of work ahead of need. */
export const taskSlices = (): TaskSlices => page.get();

/** Puts another queue in the page's place (tests: a fresh one each, as an earlier test's timers may be gone). */
export const replaceTaskSlices = (slices: TaskSlices): void => page.replace(slices);
