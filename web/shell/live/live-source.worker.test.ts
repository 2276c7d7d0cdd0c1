// @vitest-environment node
// The live reader's thread as the page meets it: the worker script itself, its messages crossing
// by structured clone in both directions, as between a page and a real worker.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Task, TaskMessage } from '../../records/task';
import { makeTask } from '../../records/test-support/records';
import { type LiveReaderPort, openLiveEvents } from './event-stream';
import type { FrameClock } from './frame-batch';
import type { LiveReaderAnswer, LiveReaderOrder } from './live-reader-protocol';
import { createLiveMessages } from './live-messages';
import type { LiveOutput } from './live-source';
import type { RefreshMode } from './refresh-coalescer';
import { mergeTaskStream, type TaskStreamEvent } from './task-stream';
import { type FakeEventSource, stubEventSources } from './test-support/fake-event-source';

const scope = vi.hoisted(() => ({
  onmessage: null as ((event: { data: unknown }) => void) | null,
  postMessage: (_answer: unknown): void => undefined,
}));
let sources: FakeEventSource[] = [];

beforeAll(async () => {
  vi.stubGlobal('self', scope);
  sources = stubEventSources();
  await import('./live-source.worker');
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
});

afterEach(() => {
  vi.useRealTimers();
});

/** A page that holds the reader's thread through a port, and a frame clock ticked by hand. */
function openPage() {
  const crossed: LiveOutput[] = [];
  const port: LiveReaderPort = {
    postMessage: (order: LiveReaderOrder) => queueMicrotask(() => scope.onmessage?.({ data: structuredClone(order) })),
    terminate: () => undefined,
    onmessage: null,
    onerror: null,
  };
  scope.postMessage = (answer) => {
    const data = structuredClone(answer) as LiveReaderAnswer;
    if (data.kind !== 'unavailable') crossed.push(data);
    queueMicrotask(() => port.onmessage?.({ data } as MessageEvent<LiveReaderAnswer>));
  };
  let due: ((frameTime: number) => void)[] = [];
  const frames: FrameClock = {
    request: (callback) => {
      due.push(callback);
      return () => (due = due.filter((each) => each !== callback));
    },
  };
  const refreshes: RefreshMode[] = [];
  const applied: TaskStreamEvent[][] = [];
  const live = createLiveMessages();
  const stream = openLiveEvents(
    {
      refresh: (mode) => refreshes.push(mode),
      setConnected: () => undefined,
      taskStream: (events) => {
        applied.push(events);
        live.apply(events);
      },
    },
    { startReader: () => port, frames },
  );
  const frame = async () => {
    const now = due;
    due = [];
    for (const callback of now) callback(0);
    await vi.advanceTimersByTimeAsync(0);
  };
  return { crossed, refreshes, applied, live, stream, frame, source: () => sources.at(-1)! };
}

const text = (length: number) => 'The reply grows. '.repeat(length);
const message = (id: string, version: number, body: string): TaskMessage => ({
  id,
  role: 'assistant',
  text: body,
  timing: { created: 1_000 },
  streamVersion: version,
});
const event = (msg: TaskMessage): TaskStreamEvent => ({ taskID: 't1', sessionID: 's1', runAfter: 7, message: msg });

describe('the live reader in its worker', () => {
  it('applies the events in the order they came, drops superseded versions, and reloads after a malformed one', async () => {
    const page = openPage();
    await vi.advanceTimersByTimeAsync(0);
    const stream: (TaskStreamEvent | string)[] = [
      event(message('a', 1, text(1))),
      event(message('b', 1, 'Second reply')),
      event(message('a', 3, text(3))),
      // Late: version 3 of the same message came first.
      event(message('a', 2, text(2))),
      'not json',
      event(message('b', 2, 'Second reply, longer')),
    ];
    for (const each of stream) page.source().emit('task-stream', typeof each === 'string' ? each : JSON.stringify(each));
    await vi.advanceTimersByTimeAsync(0);
    // One update is with the page until a frame applies it; the rest wait on the reader's thread.
    expect(page.crossed.filter((output) => output.kind === 'streamed')).toHaveLength(1);
    expect(page.applied).toEqual([]);

    await page.frame();
    await page.frame();
    await page.frame();
    const versions = page.applied.map((events) => events.map((each) => `${each.message.id}${each.message.streamVersion}`));
    expect(versions).toEqual([['a1'], ['b2', 'a3']]);

    // The task as it would be with every event applied where it came.
    const task: Task = makeTask({ messages: [] });
    const oneByOne = stream.filter((each): each is TaskStreamEvent => typeof each !== 'string').reduce(mergeTaskStream, task);
    const laid = page.live.task(task);
    expect(laid.messages).toEqual(oneByOne.messages);

    // A version no newer than one applied never crosses again.
    page.source().emit('task-stream', JSON.stringify(event(message('a', 2, text(2)))));
    page.source().emit('task-stream', JSON.stringify(event(message('a', 3, text(3)))));
    await vi.advanceTimersByTimeAsync(0);
    await page.frame();
    expect(page.applied).toHaveLength(2);

    await vi.advanceTimersByTimeAsync(250);
    expect(page.refreshes).toEqual(['full']);
    page.stream.close();
  });

  it('sends a message that grew as what it grew by, and the page rebuilds it keeping what did not change', async () => {
    const page = openPage();
    await vi.advanceTimersByTimeAsync(0);
    const first = { ...message('a', 1, text(200)), parts: [{ id: 'tool', type: 'tool', name: 'read', input: '{}', output: 'ok' }] };
    const grown = { ...first, text: `${first.text}More.`, streamVersion: 2 };
    page.source().emit('task-stream', JSON.stringify(event(first)));
    await vi.advanceTimersByTimeAsync(0);
    await page.frame();
    page.source().emit('task-stream', JSON.stringify(event(grown)));
    await vi.advanceTimersByTimeAsync(0);
    await page.frame();

    const updates = page.crossed.flatMap((output) => (output.kind === 'streamed' ? output.updates : []));
    expect(updates.map(({ update }) => ('message' in update ? 'whole' : 'change'))).toEqual(['whole', 'change']);
    // Only the appended text crosses, not the text again.
    expect(JSON.stringify(updates[1]!.update)).not.toContain(text(2));
    const [before, after] = page.applied.map((events) => events[0]!.message);
    expect(after).toEqual(grown);
    expect(after!.parts![0]).toBe(before!.parts![0]);
    expect(after!.timing).toBe(before!.timing);
    page.stream.close();
  });
});
