import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { useOnboarding } from './use-onboarding';

const KEY = 'tarnwey:cockpit-onboarding:dismissed:v1:local:u1';

function memoryStorage(values: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(values));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (key) => map.get(key) ?? null,
    key: (index) => [...map.keys()][index] ?? null,
    removeItem: (key) => void map.delete(key),
    setItem: (key, value) => void map.set(key, value),
  };
}

const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } } as unknown as Storage;

describe('useOnboarding', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('asks the service again after a failed question, once the connection returns', async () => {
    // The first question never reaches the service; its failure settles within the current task.
    const fetch = vi.fn().mockRejectedValueOnce(new TypeError('offline')).mockResolvedValueOnce(new Response('{"dismissed":true}', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    const storage = memoryStorage();
    const { result, rerender } = renderHook((connected: boolean) => useOnboarding({ scopeKey: KEY, owner: true, engineReady: true, connected, storage }), {
      initialProps: true,
    });
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(result.current.dismissed).toBe(false);
    rerender(false);
    rerender(true);
    await waitFor(() => expect(result.current.dismissed).toBe(true));
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(storage.getItem(KEY)).toBe('1');
  });

  it.each([
    ['a member', { owner: false, engineReady: true }],
    ['an engine that is not ready', { owner: true, engineReady: false }],
  ])('asks nothing for %s', async (_, input) => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    renderHook(() => useOnboarding({ scopeKey: KEY, connected: true, storage: memoryStorage(), ...input }));
    await act(async () => undefined);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('reads the flag of each scope, and a storage that refuses reads and writes still dismisses for the session', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('{}', { status: 200 })));
    const other = 'tarnwey:cockpit-onboarding:dismissed:v1:local:u2';
    const { result, rerender } = renderHook((scopeKey: string) => useOnboarding({ scopeKey, owner: false, engineReady: true, connected: true, storage: memoryStorage({ [other]: '1' }) }), {
      initialProps: KEY,
    });
    expect(result.current.dismissed).toBe(false);
    rerender(other);
    expect(result.current.dismissed).toBe(true);

    const refusing = renderHook(() => useOnboarding({ scopeKey: KEY, owner: true, engineReady: false, connected: true, storage: broken }));
    expect(refusing.result.current.dismissed).toBe(false);
    act(() => refusing.result.current.dismiss());
    expect(refusing.result.current.dismissed).toBe(true);
  });
});
