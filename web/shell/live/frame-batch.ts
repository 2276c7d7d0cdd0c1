// Streamed deltas arrive as separate events; those of one animation frame are applied together,
// so the page renders once per frame however fast the stream runs. A hidden window draws no
// frames, so a timer applies them when no frame came in time.

export interface FrameClock {
  /** `callback` gets the time the frame began (the page's clock), or the time it ran without one. */
  request(callback: (frameTime: number) => void): () => void;
}

export const FRAME_FALLBACK_MS = 250;

export const browserFrames: FrameClock = {
  request(callback) {
    let done = false;
    const once = (frameTime: number) => {
      if (done) return;
      done = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      callback(frameTime);
    };
    const frame = requestAnimationFrame(once);
    const timer = setTimeout(() => once(performance.now()), FRAME_FALLBACK_MS);
    return () => {
      done = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  },
};

/**
 * The frames' clock for one stream of updates, each shown in the frame after it: a callback runs
 * at once, in a task of its own, when a frame has begun since the last one ran (so the page has
 * drawn what that one changed), or else just after the next frame is drawn. A stream that keeps
 * to the frames' pace is applied as it comes, not a frame later.
 */
export function pacedFrames(frames: FrameClock = browserFrames): FrameClock {
  let drawn = true;
  let watching = false;
  const ran = () => {
    drawn = false;
    if (watching) return;
    watching = true;
    frames.request(() => {
      watching = false;
      drawn = true;
    });
  };
  return {
    request(callback) {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const run = (frameTime: number) => {
        timer = setTimeout(() => {
          ran();
          callback(frameTime);
        }, 0);
      };
      // Just after the frame is drawn, not in the frame's own callback, before it is drawn.
      const cancel = drawn ? null : frames.request(run);
      if (drawn) run(performance.now());
      return () => {
        cancel?.();
        clearTimeout(timer);
      };
    },
  };
}

export interface FrameBatch<T> {
  push(item: T): void;
  close(): void;
}

export function createFrameBatch<T>(apply: (items: T[]) => void, frames: FrameClock = browserFrames): FrameBatch<T> {
  let pending: T[] = [];
  let cancel: (() => void) | null = null;
  const flush = () => {
    cancel = null;
    const items = pending;
    pending = [];
    if (items.length > 0) apply(items);
  };
  return {
    push(item) {
      pending.push(item);
      cancel ??= frames.request(flush);
    },
    close() {
      cancel?.();
      cancel = null;
      pending = [];
    },
  };
}
