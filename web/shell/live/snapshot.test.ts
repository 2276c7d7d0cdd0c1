import { describe, expect, it } from 'vitest';

import { applyLoadedNetwork, applyLoadedSnapshot, applyTaskStream } from './snapshot';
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
