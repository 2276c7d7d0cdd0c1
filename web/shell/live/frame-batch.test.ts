import { describe, expect, it, vi } from 'vitest';

import { browserFrames, createFrameBatch, FRAME_FALLBACK_MS, pacedFrames, type FrameClock } from './frame-batch';

function manualFrames() {
  const callbacks = new Map<number, (frameTime: number) => void>();
  let next = 1;
  const clock: FrameClock = {
    request: (callback) => {
      const handle = next++;
      callbacks.set(handle, callback);
      return () => callbacks.delete(handle);
    },
  };
  const tick = () => {
    const due = [...callbacks.values()];
    callbacks.clear();
    for (const callback of due) callback(0);
  };
  return { clock, tick, pending: () => callbacks.size };
}

describe('createFrameBatch', () => {
  it('applies the items of one frame together, in order, and asks for one frame', () => {
    const frames = manualFrames();
    const applied: number[][] = [];
    const batch = createFrameBatch<number>((items) => applied.push(items), frames.clock);
    batch.push(1);
    batch.push(2);
    expect(frames.pending()).toBe(1);
    frames.tick();
    batch.push(3);
    frames.tick();
    expect(applied).toEqual([[1, 2], [3]]);
  });

  it('drops what is pending when closed', () => {
    const frames = manualFrames();
    const applied: number[][] = [];
    const batch = createFrameBatch<number>((items) => applied.push(items), frames.clock);
    batch.push(1);
    batch.close();
    frames.tick();
    expect(applied).toEqual([]);
    expect(frames.pending()).toBe(0);
  });
});

describe('browserFrames', () => {
  it('runs the callback once, by the timer when no frame comes', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      let runs = 0;
      browserFrames.request(() => (runs += 1));
      vi.advanceTimersByTime(FRAME_FALLBACK_MS + 50);
      expect(runs).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('pacedFrames', () => {
  it('runs a callback in a task of its own at once when a frame began since the last ran, else just after the next frame', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const frames = manualFrames();
      const paced = pacedFrames(frames.clock);
      const runs: string[] = [];
      paced.request(() => runs.push('first'));
      expect(runs).toEqual([]);
      vi.advanceTimersByTime(0);
      expect(runs).toEqual(['first']);

      // Nothing drawn since: the next waits for the frame, and runs in a task after it.
      paced.request(() => runs.push('second'));
      vi.advanceTimersByTime(0);
      expect(runs).toEqual(['first']);
      frames.tick();
      expect(runs).toEqual(['first']);
      vi.advanceTimersByTime(0);
      expect(runs).toEqual(['first', 'second']);

      // A frame drew the second: the third runs at once; a cancelled one never runs.
      frames.tick();
      paced.request(() => runs.push('third'));
      vi.advanceTimersByTime(0);
      paced.request(() => runs.push('cancelled'))();
      frames.tick();
      vi.advanceTimersByTime(FRAME_FALLBACK_MS);
      expect(runs).toEqual(['first', 'second', 'third']);
    } finally {
      vi.useRealTimers();
    }
  });
});
