import { act, renderHook } from '@testing-library/react';

import type { NodeActivitySnapshot } from './node-activity-records';
import { activitySnapshot } from './test-support/snapshots';
import { useNodeActivity } from './use-node-activity';

function deferredRequests() {
  const calls: { resolve: (value: NodeActivitySnapshot) => void; reject: (error: Error) => void; signal: AbortSignal }[] = [];
  const request = (signal: AbortSignal) =>
    new Promise<NodeActivitySnapshot>((resolve, reject) => calls.push({ resolve, reject, signal }));
  return { calls, request };
}

function setHidden(hidden: boolean) {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}

beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => {
  vi.useRealTimers();
  setHidden(false);
});

describe('useNodeActivity', () => {
  test('requests nothing while disabled or hidden', async () => {
    const { calls, request } = deferredRequests();
    const { rerender, result } = renderHook(({ enabled }) => useNodeActivity('user:node', enabled, { request }), {
      initialProps: { enabled: false },
    });
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(calls).toHaveLength(0);
    expect(result.current.snapshot).toBeNull();
    act(() => setHidden(true));
    rerender({ enabled: true });
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(calls).toHaveLength(0);
    act(() => setHidden(false));
    expect(calls).toHaveLength(1);
  });

  test('one request at a time, the next 1,000 ms after the previous ended; a failure drops the snapshot', async () => {
    const { calls, request } = deferredRequests();
    const { result } = renderHook(() => useNodeActivity('user:node', true, { request }));
    expect(result.current.loading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(calls).toHaveLength(1);
    const snapshot = activitySnapshot();
    await act(async () => calls[0]!.resolve(snapshot));
    expect(result.current).toMatchObject({ snapshot, loading: false, visible: true });
    await act(() => vi.advanceTimersByTimeAsync(999));
    expect(calls).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(calls).toHaveLength(2);
    await act(async () => calls[1]!.reject(new Error('down')));
    expect(result.current.snapshot).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(calls).toHaveLength(3);
  });

  test('a snapshot older than 5 s counts as absent', async () => {
    const { calls, request } = deferredRequests();
    const { result } = renderHook(() => useNodeActivity('user:node', true, { request }));
    await act(async () => calls[0]!.resolve(activitySnapshot()));
    // The next reply never comes; the clock keeps ticking.
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect(result.current.snapshot).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(result.current.snapshot).toBeNull();
  });

  test('while replies arrive each second the clock changes nothing; once they stop it ages the report', async () => {
    const { calls, request } = deferredRequests();
    const { result } = renderHook(() => useNodeActivity('user:node', true, { request }));
    await act(() => vi.advanceTimersByTimeAsync(400));
    await act(async () => calls[0]!.resolve(activitySnapshot()));
    const afterReply = result.current;
    await act(() => vi.advanceTimersByTimeAsync(600)); // the tick, 600 ms after the reply
    expect(result.current).toBe(afterReply);
    await act(() => vi.advanceTimersByTimeAsync(1_000)); // the next request is out; the tick ages the reply
    expect(calls).toHaveLength(2);
    expect(result.current.now).toBe(afterReply.now + 1_600);
  });

  test('an identity change cancels the request in flight and drops its late reply', async () => {
    const { calls, request } = deferredRequests();
    const { rerender, result } = renderHook(({ identity }) => useNodeActivity(identity, true, { request }), {
      initialProps: { identity: 'a' },
    });
    rerender({ identity: 'b' });
    expect(calls[0]!.signal.aborted).toBe(true);
    await act(async () => calls[0]!.resolve(activitySnapshot()));
    expect(result.current).toMatchObject({ snapshot: null, loading: true });
    await act(async () => calls[1]!.resolve(activitySnapshot()));
    expect(result.current.loading).toBe(false);
  });
});
