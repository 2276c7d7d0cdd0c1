import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { useNow } from './useNow';

afterEach(() => vi.useRealTimers());

function Clock({ active, onRender }: { active: boolean; onRender: (now: number) => void }) {
  onRender(useNow(active));
  return null;
}

describe('useNow', () => {
  it('renders again every three seconds while active, with the current time', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const renders: number[] = [];
    render(<Clock active onRender={(now) => renders.push(now)} />);
    const before = renders.length;
    await act(async () => vi.advanceTimersByTime(3000));
    await act(async () => vi.advanceTimersByTime(2999));
    expect(renders.length - before).toBe(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(renders.length - before).toBe(2);
    expect(renders.at(-1)).toBe(1_006_000);
  });

  it('never ticks while inactive, and stops when it becomes inactive', async () => {
    vi.useFakeTimers();
    const renders: number[] = [];
    const { rerender } = render(<Clock active={false} onRender={(now) => renders.push(now)} />);
    await act(async () => vi.advanceTimersByTime(30_000));
    expect(renders).toHaveLength(1);
    rerender(<Clock active onRender={(now) => renders.push(now)} />);
    rerender(<Clock active={false} onRender={(now) => renders.push(now)} />);
    const settled = renders.length;
    await act(async () => vi.advanceTimersByTime(30_000));
    expect(renders).toHaveLength(settled);
  });
});
