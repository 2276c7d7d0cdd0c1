import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { REFRESH_FAILED_TEXT, usePerform } from './use-perform';

describe('the busy gate', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const gate = (refresh: () => Promise<unknown>) => renderHook(() => usePerform(refresh, { current: true }));

  it.each([
    ['fails', () => Promise.reject(new Error('load failed'))],
    ['never settles', () => new Promise(() => undefined)],
  ])('a write whose refresh %s succeeds, shows the refresh text and releases the lock', async (_name, refresh) => {
    const { result } = gate(refresh);
    let outcome: boolean | undefined;
    await act(async () => {
      void result.current.perform(async () => undefined).then((ok) => (outcome = ok));
      await vi.advanceTimersByTimeAsync(15_000);
    });
    expect(outcome).toBe(true);
    expect(result.current.error).toBe(REFRESH_FAILED_TEXT);
    expect(result.current.isLocked()).toBe(false);
    expect(result.current.busy).toBe(false);
  });

  it('keeps the write failure over the refresh failure, and refuses a second write meanwhile', async () => {
    const { result } = gate(() => Promise.reject(new Error('load failed')));
    let second: boolean | undefined;
    await act(async () => {
      const first = result.current.perform(() => Promise.reject(new Error('写入失败')));
      second = await result.current.perform(async () => undefined);
      await first;
    });
    expect(second).toBe(false);
    expect(result.current.error).toBe('写入失败');
  });
});
