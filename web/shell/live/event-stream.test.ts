import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { openLiveEvents, type LiveEventHandlers } from './event-stream';
import { createRefreshCoalescer, type RefreshMode } from './refresh-coalescer';
import { fakeSources } from './test-support/fake-event-source';
import type { TaskStreamEvent } from './task-stream';

function recorder() {
  const refreshes: RefreshMode[] = [];
  const connected: boolean[] = [];
  const streamed: TaskStreamEvent[] = [];
  const handlers: LiveEventHandlers = {
    refresh: (mode) => refreshes.push(mode),
    setConnected: (value) => connected.push(value),
    taskStream: (events) => streamed.push(...events),
  };
  return { handlers, refreshes, connected, streamed };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the live event stream', () => {
  it('opens the service events on the same origin', () => {
    const fake = fakeSources();
    const stream = openLiveEvents(recorder().handlers, { createSource: fake.createSource });
    expect(fake.sources.map((source) => source.url)).toEqual(['/api/events']);
    stream.close();
    expect(fake.latest().closed).toBe(true);
  });

  it('folds ten update events within the fold window into one snapshot load', async () => {
    const fake = fakeSources();
    const loads: RefreshMode[] = [];
    const refresh = createRefreshCoalescer(async (mode) => {
      loads.push(mode);
    });
    const stream = openLiveEvents(
      { refresh: (mode) => void refresh(mode), setConnected: () => {}, taskStream: () => {} },
      { createSource: fake.createSource },
    );
    for (let i = 0; i < 10; i += 1) {
      fake.latest().emit('update');
      await vi.advanceTimersByTimeAsync(10);
    }
    expect(loads).toEqual([]);
    await vi.advanceTimersByTimeAsync(150);
    expect(loads).toEqual(['full']);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(loads).toEqual(['full']);
    stream.close();
  });

  it.each([
    ['network alone', ['network'], ['network']],
    ['network then delta', ['network', 'delta'], ['full']],
    ['connected', ['connected'], ['full']],
    ['update and network', ['update', 'network'], ['full']],
  ])('turns %s into one folded notice', (_name, events, expected) => {
    const fake = fakeSources();
    const record = recorder();
    const stream = openLiveEvents(record.handlers, { createSource: fake.createSource });
    for (const name of events) fake.latest().emit(name);
    vi.advanceTimersByTime(249);
    expect(record.refreshes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(record.refreshes).toEqual(expected);
    stream.close();
  });

  it('merges task-stream events without a load, and reloads when their data is not JSON', () => {
    const fake = fakeSources();
    const record = recorder();
    const stream = openLiveEvents(record.handlers, { createSource: fake.createSource });
    const data = { taskID: 't1', sessionID: 's', runAfter: 1, message: { id: 'm', text: 'x', streamVersion: 2 } };
    fake.latest().emit('task-stream', JSON.stringify(data));
    fake.latest().emit('task-stream', JSON.stringify({ taskID: 't1' }));
    vi.advanceTimersByTime(300);
    expect(record.streamed).toEqual([data]);
    expect(record.refreshes).toEqual([]);

    fake.latest().emit('task-stream', 'not json');
    vi.advanceTimersByTime(300);
    expect(record.refreshes).toEqual(['full']);
    stream.close();
  });

  it('reloads in full every five seconds while open, and stops when closed', () => {
    const fake = fakeSources();
    const record = recorder();
    const stream = openLiveEvents(record.handlers, { createSource: fake.createSource });
    vi.advanceTimersByTime(10_000);
    expect(record.refreshes).toEqual(['full', 'full']);
    fake.latest().emit('update');
    stream.close();
    vi.advanceTimersByTime(10_000);
    expect(record.refreshes).toEqual(['full', 'full']);
  });

  it('marks the stream connected and disconnected, and leaves the mark alone when closed', () => {
    const fake = fakeSources();
    const record = recorder();
    const stream = openLiveEvents(record.handlers, { createSource: fake.createSource });
    fake.latest().emit('connected');
    fake.latest().drop();
    fake.latest().emit('connected');
    stream.close();
    expect(record.connected).toEqual([true, false, true]);
  });

  it('lets the browser retry a dropped connection itself', () => {
    const fake = fakeSources();
    const stream = openLiveEvents(recorder().handlers, { createSource: fake.createSource });
    fake.latest().drop();
    vi.advanceTimersByTime(60_000);
    expect(fake.sources).toHaveLength(1);
    stream.close();
  });

  it('reopens a source closed by an HTTP error with a growing, bounded delay', () => {
    const fake = fakeSources();
    const record = recorder();
    const stream = openLiveEvents(record.handlers, {
      createSource: fake.createSource,
      reconnectFirstDelayMilliseconds: 1_000,
      reconnectMaxDelayMilliseconds: 4_000,
    });
    const opensAfter = (ms: number) => {
      const before = fake.sources.length;
      vi.advanceTimersByTime(ms - 1);
      expect(fake.sources).toHaveLength(before);
      vi.advanceTimersByTime(1);
      expect(fake.sources).toHaveLength(before + 1);
    };

    fake.latest().fail();
    expect(fake.sources[0]!.closed).toBe(true);
    opensAfter(1_000);
    fake.latest().fail();
    opensAfter(2_000);
    fake.latest().fail();
    opensAfter(4_000);
    fake.latest().fail();
    opensAfter(4_000);

    // Once the service is back, the next failure starts from the first delay again.
    fake.latest().emit('connected');
    expect(record.connected.at(-1)).toBe(true);
    fake.latest().fail();
    opensAfter(1_000);
    stream.close();
  });

  it('neither reopens nor reports after it was closed', () => {
    const fake = fakeSources();
    const record = recorder();
    const stream = openLiveEvents(record.handlers, { createSource: fake.createSource });
    const first = fake.latest();
    first.fail();
    stream.close();
    vi.advanceTimersByTime(60_000);
    expect(fake.sources).toHaveLength(1);
    first.emit('connected');
    first.emit('update');
    vi.advanceTimersByTime(1_000);
    expect(record.connected).toEqual([false]);
    expect(record.refreshes).toEqual([]);
  });

  it('ignores a source it has already replaced', () => {
    const fake = fakeSources();
    const record = recorder();
    const stream = openLiveEvents(record.handlers, { createSource: fake.createSource });
    const first = fake.latest();
    first.fail();
    vi.advanceTimersByTime(1_000);
    first.emit('connected');
    expect(record.connected).toEqual([false]);
    stream.close();
  });
});
