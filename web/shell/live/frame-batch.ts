// Streamed deltas arrive as separate events; those of one animation frame are applied together,
// so the page renders once per frame however fast the stream runs. A hidden window draws no
// frames, so a timer applies them when no frame came in time.

export interface FrameClock {
  request(callback: () => void): () => void;
}

export const FRAME_FALLBACK_MS = 250;

export const browserFrames: FrameClock = {
  request(callback) {
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      callback();
    };
    const frame = requestAnimationFrame(once);
    const timer = setTimeout(once, FRAME_FALLBACK_MS);
    return () => {
      done = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  },
};

/** The frames' clock, its callbacks run just after the frame is drawn rather than in it. */
export const afterBrowserFrames: FrameClock = {
  request(callback) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const cancel = browserFrames.request(() => {
      timer = setTimeout(callback, 0);
    });
    return () => {
      cancel();
      clearTimeout(timer);
    };
  },
};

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
