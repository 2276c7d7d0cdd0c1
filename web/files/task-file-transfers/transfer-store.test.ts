import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ApiError } from '../../shell/api';
import type { TaskFile, TransferRoute, TransferRouteState } from '../../records/task-files';
import { describeFetchFailure } from './page-transfers';
import { createTransferStore } from './transfer-store';

interface Call {
  route: TransferRoute;
  signal: AbortSignal;
  resolve: (value: TransferRouteState) => void;
  reject: (error: unknown) => void;
}

function harness(options: { maxInactive?: number } = {}) {
  const calls: Call[] = [];
  const store = createTransferStore({
    ...options,
    load: (route, signal) =>
      new Promise<TransferRouteState>((resolve, reject) => {
        calls.push({ route, signal, resolve, reject });
        signal.addEventListener('abort', () => reject(new Error('aborted')));
      }),
  });
  return { store, calls };
}

const route = (taskID: string, scope = 'remote'): TransferRoute => ({ scope, taskID });
const file = (id: string, state: TaskFile['state'], extra: Partial<TaskFile> = {}): TaskFile => ({ id, name: `${id}.txt`, bytes: 10, state, ...extra });
const report = (results: TaskFile[] = [], inputs: TaskFile[] = []): TransferRouteState => ({ inputs, results, canSave: true, canPublish: false, canRetry: true });

async function settle() {
  await vi.advanceTimersByTimeAsync(0);
}

describe('the transfer store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('loads a route once for two views and does not poll a report where nothing moves', async () => {
    const { store, calls } = harness();
    store.subscribe(route('a'), () => undefined);
    store.subscribe(route('a'), () => undefined);
    expect(calls).toHaveLength(1);
    expect(store.snapshot(route('a')).loading).toBe(true);
    calls[0]!.resolve(report([file('r', 'complete')]));
    await settle();
    expect(store.snapshot(route('a'))).toMatchObject({ loading: false, fresh: true, error: null });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(calls).toHaveLength(1);
    store.revalidate(route('a'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(calls).toHaveLength(2);
  });

  it('polls a live report every 1.5 s and keeps the unchanged parts identical', async () => {
    const { store, calls } = harness();
    store.subscribe(route('a'), () => undefined);
    calls[0]!.resolve(report([file('r', 'receiving', { receivedBytes: 2 })], [file('i', 'complete')]));
    await settle();
    const first = store.snapshot(route('a')).value!;
    await vi.advanceTimersByTimeAsync(1499);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    calls[1]!.resolve(report([file('r', 'receiving', { receivedBytes: 5 })], [file('i', 'complete')]));
    await settle();
    const second = store.snapshot(route('a')).value!;
    expect(second).not.toBe(first);
    expect(second.inputs).toBe(first.inputs);
  });

  it('runs four loads at once; the fifth starts when one ends', async () => {
    const { store, calls } = harness();
    for (const id of ['a', 'b', 'c', 'd', 'e']) store.subscribe(route(id), () => undefined);
    expect(calls.map((call) => call.route.taskID)).toEqual(['a', 'b', 'c', 'd']);
    calls[1]!.resolve(report());
    await settle();
    expect(calls.map((call) => call.route.taskID)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it('backs off 1.5, 3, 6, 12, 24, 30, 30 s and keeps the last good value with the error', async () => {
    const { store, calls } = harness();
    store.subscribe(route('a'), () => undefined);
    calls[0]!.resolve(report([file('r', 'receiving')]));
    await settle();
    await vi.advanceTimersByTimeAsync(1500);
    const gaps: number[] = [];
    let last = Date.now();
    for (let attempt = 0; attempt < 7; attempt += 1) {
      calls[calls.length - 1]!.reject(new Error('service down'));
      await settle();
      const count = calls.length;
      while (calls.length === count) await vi.advanceTimersByTimeAsync(500);
      gaps.push((Date.now() - last) / 1000);
      last = Date.now();
    }
    expect(gaps.slice(1)).toEqual([3, 6, 12, 24, 30, 30]);
    expect(store.snapshot(route('a'))).toMatchObject({ fresh: false, error: 'service down', value: { results: [{ id: 'r' }] } });
  });

  it('refuses the 65th pending retrieval and sends nothing again while a request is under way', async () => {
    const { store } = harness();
    const send = vi.fn(() => new Promise(() => undefined));
    const describe = () => ({ message: 'x', definitive: false });
    for (let index = 0; index < 64; index += 1) {
      await expect(Promise.race([store.retrieve(route(`t${index}`), 'f', send, describe), Promise.resolve('sent')])).resolves.toBe('sent');
    }
    await expect(store.retrieve(route('t64'), 'f', send, describe)).resolves.toBe(false);
    await expect(store.retrieve(route('t3'), 'f', send, describe)).resolves.toBe(true);
    expect(send).toHaveBeenCalledTimes(64);
  });

  it('an uncertain retrieval stays pending, is accepted once the file arrives and loses its error when no longer remote', async () => {
    const { store, calls } = harness();
    const seen = route('a');
    store.subscribe(seen, () => undefined);
    calls[0]!.resolve(report([file('r', 'remote', { sourceNodeID: 'peer' })]));
    await settle();
    const timeout = new Error('请求超时');
    await expect(store.retrieve(seen, 'r', () => Promise.reject(timeout), describeFetchFailure)).rejects.toBe(timeout);
    expect(store.snapshot(seen)).toMatchObject({ fresh: false, error: '请求超时' });
    expect(store.requested()).toEqual([seen]);
    // The load that ran while the request was under way cannot tell whether the request arrived.
    calls[calls.length - 1]!.resolve(report([file('r', 'receiving', { sourceNodeID: 'peer' })]));
    await settle();
    expect(store.snapshot(seen)).toMatchObject({ fresh: false, error: '请求超时' });
    calls[calls.length - 1]!.resolve(report([file('r', 'receiving', { sourceNodeID: 'peer' })]));
    await settle();
    expect(store.snapshot(seen)).toMatchObject({ fresh: true, error: null });
    await vi.advanceTimersByTimeAsync(1500);
    calls[calls.length - 1]!.resolve(report([file('r', 'complete', { sourceNodeID: 'peer' })]));
    await settle();
    expect(store.requested()).toEqual([]);
  });

  it('a refused retrieval ends but keeps its message until the file is complete', async () => {
    const { store, calls } = harness();
    const seen = route('a');
    store.subscribe(seen, () => undefined);
    calls[0]!.resolve(report([file('r', 'remote', { sourceNodeID: 'peer' })]));
    await settle();
    await expect(store.retrieve(seen, 'r', () => Promise.reject(new ApiError('不存在', 404)), describeFetchFailure)).rejects.toThrow();
    await settle();
    calls[calls.length - 1]!.resolve(report([file('r', 'remote', { sourceNodeID: 'peer' })]));
    await settle();
    expect(store.snapshot(seen)).toMatchObject({ fresh: false, error: '不存在' });
    calls[calls.length - 1]!.resolve(report([file('r', 'remote', { sourceNodeID: 'peer' })]));
    await settle();
    expect(store.snapshot(seen)).toMatchObject({ fresh: false, error: '不存在' });
    await vi.advanceTimersByTimeAsync(60_000);
    const count = calls.length;
    store.refresh(seen);
    await settle();
    calls[count]!.resolve(report([file('r', 'complete', { sourceNodeID: 'peer' })]));
    await settle();
    expect(store.snapshot(seen)).toMatchObject({ fresh: true, error: null });
  });

  // Only 403 and 404 ending a retrieval would leave one refused otherwise (400, 413, 422) pending
  // for good: the file stays "remote", so no report ever settles it, and 64 of them refuse every
  // later retrieval until the user or the device changes.
  it('a retrieval refused with 400 gives its pending place back, so 64 refusals leave room for the next', async () => {
    const { store } = harness();
    const refuse = () => Promise.reject(new ApiError('文件不可取回', 400));
    for (let index = 0; index < 64; index += 1) {
      await expect(store.retrieve(route(`t${index}`), 'f', refuse, describeFetchFailure)).rejects.toThrow('文件不可取回');
    }
    const next = store.retrieve(route('t64'), 'f', () => new Promise(() => undefined), describeFetchFailure);
    await expect(Promise.race([next, Promise.resolve('sent')])).resolves.toBe('sent');
  });

  it.each([
    [400, true], [401, true], [403, true], [404, true], [410, true], [422, true],
    [408, false], [409, false], [429, false], [500, false], [503, false],
  ])('a fetch answered %i is definitive: %s', (status, definitive) => {
    expect(describeFetchFailure(new ApiError('no', status)).definitive).toBe(definitive);
  });

  it('a time-out or a failure without a message stays uncertain with the fixed text', () => {
    expect(describeFetchFailure(new Error(''))).toEqual({ message: '文件取回未确认，请重试。', definitive: false });
  });

  it('hiding the page aborts running loads; showing it loads every watched route again', async () => {
    const { store, calls } = harness();
    store.subscribe(route('a'), () => undefined);
    store.setVisible(false);
    expect(calls[0]!.signal.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(1);
    store.setVisible(true);
    await settle();
    expect(calls).toHaveLength(2);
  });

  it('a reset empties every snapshot, forgets retrievals and ignores answers that come after it', async () => {
    const { store, calls } = harness();
    const seen = route('a');
    store.subscribe(seen, () => undefined);
    calls[0]!.resolve(report([file('r', 'remote', { sourceNodeID: 'peer' })]));
    await settle();
    let answer: (value: unknown) => void = () => undefined;
    const retrieval = store.retrieve(seen, 'r', () => new Promise((resolve) => (answer = resolve)), describeFetchFailure);
    const loadBeforeReset = calls[calls.length - 1]!;
    store.reset();
    expect(store.snapshot(seen)).toMatchObject({ value: null, fresh: false, error: null });
    expect(store.requested()).toEqual([]);
    expect(store.epoch()).toBe(1);
    loadBeforeReset.resolve(report([file('r', 'complete')]));
    answer({});
    await retrieval;
    await settle();
    expect(store.requested()).toEqual([]);
    expect(store.snapshot(seen).value).toBeNull();
    calls[calls.length - 1]!.resolve(report([file('r', 'remote')]));
    await settle();
    expect(store.snapshot(seen).value?.results[0]?.state).toBe('remote');
  });

  it('forgets the least recently touched of the routes nobody watches', async () => {
    const { store } = harness({ maxInactive: 2 });
    const first = store.snapshot(route('a'));
    store.snapshot(route('b'));
    store.snapshot(route('c'));
    const stop = store.subscribe(route('d'), () => undefined);
    stop();
    expect(store.snapshot(route('c'))).toBeDefined();
    expect(store.snapshot(route('a'))).not.toBe(first);
  });
});
