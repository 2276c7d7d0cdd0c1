import { describe, expect, it } from 'vitest';

import { createLiveMessages } from './live-messages';
import { TASKS_PER_SLICE, applyLoadedNetwork, applyLoadedSnapshot, applyTaskStream, premergeLoadedTasks } from './snapshot';
import { makeBootstrap, makeTask, streamedMessage } from '../../records/test-support/records';

describe('applying a loaded snapshot', () => {
  it('takes the loaded snapshot when there is none, or when another person signed in', () => {
    const loaded = makeBootstrap();
    expect(applyLoadedSnapshot(null, loaded)).toBe(loaded);
    const other = makeBootstrap({ user: { id: 'u2', owner: false, name: 'Bo' } });
    expect(applyLoadedSnapshot(loaded, other)).toBe(other);
  });

  it('keeps a message streamed while the load was in flight and reuses unchanged rows', () => {
    const untouched = makeTask({ id: 't2', state: 'review' });
    const current = makeBootstrap({
      tasks: [makeTask({ messages: [streamedMessage('m1', 'streamed', 3)] }), untouched],
    });
    const loaded = makeBootstrap({ tasks: [makeTask({ messages: [] }), makeTask({ id: 't2', state: 'review' })] });

    const applied = applyLoadedSnapshot(current, loaded);
    expect(applied.tasks[0]!.messages.map((m) => m.text)).toEqual(['streamed']);
    expect(applied.tasks[0]).toBe(current.tasks[0]);
    expect(applied.tasks[1]).toBe(untouched);
    expect(applied.user).toBe(current.user);
  });

  it('replaces streamed messages by the loaded ones once the task has finished', () => {
    const current = makeBootstrap({ tasks: [makeTask({ messages: [streamedMessage('m1', 'streamed', 3)] })] });
    const loaded = makeBootstrap({ tasks: [makeTask({ state: 'review', messages: [streamedMessage('m1', 'final')] })] });
    expect(applyLoadedSnapshot(current, loaded).tasks[0]!.messages[0]!.text).toBe('final');
  });

  it('takes in the messages streamed beside the snapshot, which are let go once it holds them', () => {
    const live = createLiveMessages();
    const streamed = streamedMessage('m2', 'streamed beside', 4);
    live.apply([{ taskID: 't1', sessionID: 's1', runAfter: 7, message: streamed }]);
    const current = makeBootstrap({ tasks: [makeTask({ messages: [streamedMessage('m1', 'first')] })] });
    // The load was asked for before the message streamed: the service had not stored it yet.
    const loaded = makeBootstrap({ tasks: [makeTask({ messages: [streamedMessage('m1', 'first')] })] });
    const applied = applyLoadedSnapshot(current, loaded, live);
    expect(applied.tasks[0]!.messages.map((message) => message.text)).toEqual(['first', 'streamed beside']);
    live.release(applied.tasks);
    // Nothing is held beside the snapshot any more: the task shows as the snapshot has it.
    const reloaded = makeTask({ messages: [streamedMessage('m1', 'first')] });
    expect(live.task(reloaded)).toBe(reloaded);
  });
});

describe('applying a loaded network part', () => {
  it('does nothing without a snapshot', () => {
    expect(applyLoadedNetwork(null, makeBootstrap().network)).toBeNull();
  });

  it('replaces only the network and keeps the rest', () => {
    const current = makeBootstrap({ tasks: [makeTask()] });
    const network = { ...makeBootstrap().network, brains: [{ id: 'b', name: 'Brain' }] };
    const applied = applyLoadedNetwork(current, network)!;
    expect(applied.network.brains).toEqual([{ id: 'b', name: 'Brain' }]);
    expect(applied.tasks).toBe(current.tasks);
    expect(applied.network.local).toBe(current.network.local);
  });
});

describe('applying a task-stream event', () => {
  it('grows the message of the matching task and leaves others alone', () => {
    const other = makeTask({ id: 't2' });
    const current = makeBootstrap({ tasks: [makeTask({ messages: [streamedMessage('m1', 'a', 1)] }), other] });
    const applied = applyTaskStream(current, {
      taskID: 't1',
      sessionID: 's1',
      runAfter: 7,
      message: streamedMessage('m1', 'ab', 2),
    })!;
    expect(applied.tasks[0]!.messages[0]!.text).toBe('ab');
    expect(applied.tasks[1]).toBe(other);
  });

  it('keeps the snapshot when no task takes the event', () => {
    const current = makeBootstrap({ tasks: [makeTask()] });
    const event = { taskID: 'nobody', sessionID: 's1', runAfter: 7, message: streamedMessage('m', 'x', 1) };
    expect(applyTaskStream(current, event)).toBe(current);
    expect(applyTaskStream(null, event)).toBeNull();
  });
});

describe('merging a large reload in slices', () => {
  const count = TASKS_PER_SLICE * 2 + 1;
  const tasks = (change: (index: number) => Partial<Parameters<typeof makeTask>[0]>) =>
    Array.from({ length: count }, (_, index) => makeTask({ id: `t${index}`, state: 'review', ...change(index) }));

  it('pauses between slices and gives what a whole merge gives, keeping unchanged tasks', async () => {
    const current = makeBootstrap({ tasks: tasks((index) => (index === 5 ? { state: 'running', messages: [streamedMessage('m1', 'streamed', 3)] } : {})) });
    const loaded = makeBootstrap({ tasks: tasks((index) => (index === 5 ? { state: 'running' } : index === 7 ? { title: 'Renamed' } : {})) });
    let pauses = 0;
    const premerged = await premergeLoadedTasks(current, loaded, async () => void (pauses += 1));
    expect(pauses).toBe(2);
    const applied = applyLoadedSnapshot(current, premerged);
    expect(applied).toEqual(applyLoadedSnapshot(current, loaded));
    expect(applied.tasks[5]!.messages.map((message) => message.text)).toEqual(['streamed']);
    expect(applied.tasks[7]!.title).toBe('Renamed');
    expect(applied.tasks.filter((task, index) => task === current.tasks[index])).toHaveLength(count - 1);
  });

  it('keeps a delta that arrived during a pause', async () => {
    const current = makeBootstrap({ tasks: tasks((index) => (index === 5 ? { state: 'running' } : {})) });
    const loaded = makeBootstrap({ tasks: tasks((index) => (index === 5 ? { state: 'running' } : {})) });
    let latest = current;
    const premerged = await premergeLoadedTasks(current, loaded, async () => {
      latest = applyTaskStream(latest, { taskID: 't5', sessionID: 's1', runAfter: 7, message: streamedMessage('m1', 'during the pause', 1) })!;
    });
    expect(applyLoadedSnapshot(latest, premerged).tasks[5]!.messages.map((message) => message.text)).toEqual(['during the pause']);
  });
});
