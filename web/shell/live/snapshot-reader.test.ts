import { afterEach, describe, expect, it, vi } from 'vitest';

import { type ReaderAnswer, type ReaderRequest, createReadComparer } from './snapshot-delta';
import { createFetchingReader } from './snapshot-fetch';
import { ApiError, TIMEOUT_TEXT } from '../api';
import { ReaderUnavailable, createSnapshotReader, unchangedRead } from './snapshot-reader';

/** A worker stand-in: the real comparing side, answering later with a copy, as a thread would. */
function fakeWorker(options: { silent?: () => boolean; fetcher?: typeof fetch } = {}) {
  const answer = createFetchingReader(createReadComparer(), options.fetcher);
  const port = {
    onmessage: null as ((event: MessageEvent<ReaderAnswer>) => void) | null,
    onerror: null as ((event: ErrorEvent) => void) | null,
    postMessage(request: ReaderRequest) {
      void answer(structuredClone(request)).then((reply) => {
        if (!reply || options.silent?.()) return;
        setTimeout(() => port.onmessage?.({ data: structuredClone(reply) } as MessageEvent<ReaderAnswer>), 0);
      });
    },
    terminate: vi.fn(),
  };
  return port;
}

const task = (id: string, state: string) => ({ id, state, messages: [{ id: `${id}-m`, text: `text of ${id}` }] });
const snapshot = (tasks: unknown[], extra: Record<string, unknown> = {}) => ({ user: { id: 'u1' }, network: { sampledAt: 1 }, tasks, ...extra });

describe('the snapshot reader', () => {
  afterEach(() => vi.useRealTimers());

  // Each case: the first read, the second, and which tasks of the second must be the first's own objects.
  it.each([
    ['one task changed', snapshot([task('a', 'open'), task('b', 'open')]), snapshot([task('a', 'open'), task('b', 'running')]), ['a']],
    ['the tasks reordered', snapshot([task('a', 'open'), task('b', 'open')]), snapshot([task('b', 'open'), task('a', 'open')]), ['b', 'a']],
    ['a task removed and one added', snapshot([task('a', 'open'), task('b', 'open')]), snapshot([task('c', 'open'), task('b', 'open')]), ['b']],
    ['repeated ids are compared as one list', snapshot([task('a', 'open'), task('a', 'open')]), snapshot([task('a', 'open'), task('a', 'running')]), []],
    ['a "__proto__" field stays a field', JSON.parse('{"__proto__":{"x":1},"tasks":[]}'), JSON.parse('{"__proto__":{"x":2},"tasks":[]}'), []],
  ])('%s: the read equals the parsed text and reuses what did not change', async (_name, first, second, reused) => {
    const reader = createSnapshotReader({ startWorker: fakeWorker })!;
    const before = (await reader.read(JSON.stringify(first))) as { tasks: { id: string }[]; user?: unknown };
    const after = (await reader.read(JSON.stringify(second))) as { tasks: { id: string }[]; user?: unknown };
    expect(after).toEqual(second);
    expect(Object.keys(after)).toEqual(Object.keys(second));
    const kept = after.tasks.filter((item) => before.tasks.includes(item)).map((item) => item.id);
    expect(kept).toEqual(reused);
    if ('user' in second) expect(after.user).toBe(before.user);
  });

  it('keeps a whole list whose records did not change, and compares with a read the page parsed itself', async () => {
    const reader = createSnapshotReader({ startWorker: fakeWorker })!;
    const text = JSON.stringify(snapshot([task('a', 'open')]));
    const adopted = JSON.parse(text);
    reader.adopt(text, adopted);
    const next = (await reader.read(JSON.stringify(snapshot([task('a', 'open')], { network: { sampledAt: 2 } })))) as typeof adopted;
    expect(next.tasks).toBe(adopted.tasks);
    expect(next.network).toEqual({ sampledAt: 2 });
  });

  it('refuses text that is not a JSON record, and starts over afterwards', async () => {
    const reader = createSnapshotReader({ startWorker: fakeWorker })!;
    await reader.read(JSON.stringify(snapshot([task('a', 'open')])));
    for (const text of ['<html>502</html>', '[1, 2]']) await expect(reader.read(text)).rejects.toThrow();
    const next = await reader.read(JSON.stringify(snapshot([task('a', 'open')])));
    expect(next).toEqual(snapshot([task('a', 'open')]));
  });

  it('gives up on a worker that does not answer in time; the next read builds on nothing', async () => {
    vi.useFakeTimers();
    let silent = false;
    const reader = createSnapshotReader({ startWorker: () => fakeWorker({ silent: () => silent }), limitMilliseconds: 1_000 })!;
    const first = reader.read(JSON.stringify(snapshot([task('a', 'open')])));
    await vi.advanceTimersByTimeAsync(1);
    const before = (await first) as { tasks: unknown[] };
    silent = true;
    const lost = reader.read(JSON.stringify(snapshot([task('a', 'running')])));
    const refused = expect(lost).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(1_000);
    await refused;
    silent = false;
    const next = reader.read(JSON.stringify(snapshot([task('a', 'open')])));
    await vi.advanceTimersByTimeAsync(1);
    const after = (await next) as { tasks: unknown[] };
    expect(after).toEqual(snapshot([task('a', 'open')]));
    expect(after.tasks[0]).not.toBe(before.tasks[0]);
  });

  const first = snapshot([task('a', 'open'), task('b', 'open')], { title: '本机工作站' });
  const second = snapshot([task('a', 'open'), task('b', 'running')], { title: '本机工作站' });

  // The service's reply to each fetch: the text of the snapshot it holds at the time.
  const served = { text: '' };
  const fetcher = vi.fn(async (url: string) => {
    expect(url).toBe('/api/bootstrap');
    return new Response(served.text, { status: 200 });
  }) as unknown as typeof fetch;
  const readers = {
    'a text handed over': () => {
      const reader = createSnapshotReader({ startWorker: fakeWorker })!;
      return (value: unknown, skip?: boolean) => reader.read(JSON.stringify(value), skip);
    },
    'a fetch by the worker': () => {
      const reader = createSnapshotReader({ startWorker: () => fakeWorker({ fetcher }) })!;
      return (value: unknown, skip?: boolean) => {
        served.text = JSON.stringify(value);
        return reader.fetchRead('/bootstrap', skip);
      };
    },
  };

  it.each(Object.entries(readers))('reads %s, and answers a repeated text as unchanged only when asked to', async (_name, start) => {
    const read = start();
    const before = (await read(first, true)) as { tasks: object[] };
    expect(before).toEqual(first);
    await expect(read(first, true)).resolves.toBe(unchangedRead);
    // The unchanged read left the first one held on both sides: the next read still builds on it.
    const after = (await read(second, true)) as { tasks: object[] };
    expect(after).toEqual(second);
    expect(after.tasks[0]).toBe(before.tasks[0]);
    const again = (await read(second)) as { tasks: object[] };
    expect(again).toEqual(second);
    expect(again.tasks[1]).toBe(after.tasks[1]);
  });

  it.each([
    ['a refusal, as the service gave it', async () => new Response('{"error":"unauthorized"}', { status: 401 }), (failure: unknown) => failure instanceof ApiError && failure.status === 401],
    ['a proxy page, with its status', async () => new Response('<html>502</html>', { status: 502 }), (failure: unknown) => failure instanceof ApiError && failure.status === 502],
    ['a network failure', async () => Promise.reject(new TypeError('Failed to fetch')), (failure: unknown) => failure instanceof TypeError],
    [
      'a time-out, with the time-out text',
      async () => Promise.reject(new DOMException('signal timed out', 'TimeoutError')),
      (failure: unknown) => failure instanceof Error && failure.message === TIMEOUT_TEXT,
    ],
  ])('gives a failed fetch back as %s, and the next read still builds on the last one', async (_name, fail, expected) => {
    let failing = false;
    const serve = vi.fn(async () => (failing ? fail() : new Response(JSON.stringify(first), { status: 200 })));
    const reader = createSnapshotReader({ startWorker: () => fakeWorker({ fetcher: serve as unknown as typeof fetch }) })!;
    const before = (await reader.fetchRead('/bootstrap', true)) as { tasks: object[] };
    failing = true;
    const failure = await reader.fetchRead('/bootstrap', true).catch((reason: unknown) => reason);
    expect(failure).not.toBeInstanceOf(ReaderUnavailable);
    expect(expected(failure)).toBe(true);
    failing = false;
    await expect(reader.fetchRead('/bootstrap', true)).resolves.toBe(unchangedRead);
    expect(before.tasks).toHaveLength(2);
  });

  it('posts the body it is given, with the service headers and a time limit', async () => {
    const calls: [string, RequestInit][] = [];
    const serve = vi.fn(async (url: string, init: RequestInit) => {
      calls.push([url, init]);
      return new Response('{"items":[]}', { status: 200 });
    });
    const reader = createSnapshotReader({ startWorker: () => fakeWorker({ fetcher: serve as unknown as typeof fetch }) })!;
    await expect(reader.fetchRead('/attention/check', false, { body: {}, limitMilliseconds: 10_000 })).resolves.toEqual({ items: [] });
    const [url, init] = calls[0]!;
    expect(url).toBe('/api/attention/check');
    expect(init).toMatchObject({ method: 'POST', body: '{}', credentials: 'same-origin', headers: { 'Content-Type': 'application/json', 'X-Tarnwey-Request': '1' } });
    expect(init.signal).toBeInstanceOf(AbortSignal);
  });

  it('never answers unchanged against a read that failed', async () => {
    const reader = createSnapshotReader({ startWorker: fakeWorker })!;
    await reader.read(JSON.stringify(first));
    await expect(reader.read('<html>502</html>', true)).rejects.toThrow();
    await expect(reader.read(JSON.stringify(first), true)).resolves.toEqual(first);
  });

  it('is absent where the page cannot start a worker', () => {
    expect(createSnapshotReader({ startWorker: () => { throw new Error('no workers here'); } })).toBeNull();
  });
});
