import { describe, expect, it, vi } from 'vitest';

import { afterBrowserFrames, browserFrames, createFrameBatch, FRAME_FALLBACK_MS, type FrameClock } from './frame-batch';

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

describe('afterBrowserFrames', () => {
  it('runs the callback in a task of its own after the frame, not in it, and not once cancelled', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    try {
      const runs: string[] = [];
      afterBrowserFrames.request(() => runs.push('after'));
      requestAnimationFrame(() => runs.push('frame'));
      afterBrowserFrames.request(() => runs.push('cancelled'))();
      vi.advanceTimersToNextFrame();
      expect(runs).toEqual(['frame']);
      vi.advanceTimersByTime(1);
      expect(runs).toEqual(['frame', 'after']);
      vi.advanceTimersByTime(FRAME_FALLBACK_MS);
      expect(runs).toEqual(['frame', 'after']);
    } finally {
      vi.useRealTimers();
    }
  });
});
