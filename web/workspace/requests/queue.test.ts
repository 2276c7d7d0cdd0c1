import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { type NodeQueueSnapshot, type QueueOperation, mergeNodeQueueSnapshot, runQueueOperation, startNodeQueuePolling } from './node-queue';
import { TARGET_CHANGED_TEXT, submitWithQueueConfirmation } from './queue-confirmation';
import { apiError, fakeApi } from './test-fixtures';

const confirmation = { nodeID: 'PeerNode00000000000000000000000B', name: 'Peer', count: 12, threshold: 10 };
const identity = (text: string) => text;

describe('submitting with a queue confirmation', () => {
  it('asks, and on consent sends the same request id naming the confirmed device', async () => {
    let attempt = 0;
    const { api, calls } = fakeApi({ '/network/tasks': () => (++attempt === 1 ? apiError(409, { queueConfirmation: confirmation }) : { ok: 1 }) });
    const confirm = vi.fn(async () => true);
    const reply = await submitWithQueueConfirmation(api, '/network/tasks', { title: 'job', confirmed: true }, confirm, identity);
    expect(reply).toEqual({ ok: 1 });
    expect(confirm).toHaveBeenCalledWith(confirmation, 'job');
    const [first, second] = calls.map((call) => call.body as Record<string, unknown>);
    expect(second!.requestID).toBe(first!.requestID);
    expect(first).not.toHaveProperty('queueConfirmedFor');
    expect(second!.queueConfirmedFor).toBe(confirmation.nodeID);
  });

  it('declining sends nothing more and resolves null', async () => {
    const { api, calls } = fakeApi({ '/network/tasks': apiError(409, { queueConfirmation: confirmation }) });
    expect(await submitWithQueueConfirmation(api, '/network/tasks', { requestID: 'given' }, async () => false, identity)).toBeNull();
    expect(calls).toHaveLength(1);
    expect((calls[0]!.body as { requestID: string }).requestID).toBe('given');
  });

  it('gives up after four confirmed attempts', async () => {
    const { api, calls } = fakeApi({ '/network/tasks': apiError(409, { queueConfirmation: confirmation }) });
    await expect(submitWithQueueConfirmation(api, '/network/tasks', {}, async () => true, identity)).rejects.toThrow(TARGET_CHANGED_TEXT);
    expect(calls).toHaveLength(4);
  });

  it.each([
    ['a 409 without a confirmation', apiError(409)],
    ['another failure', new Error('offline')],
  ])('does not retry %s', async (_name, failure) => {
    const { api, calls } = fakeApi({ '/network/tasks': failure });
    const confirm = vi.fn(async () => true);
    await expect(submitWithQueueConfirmation(api, '/network/tasks', {}, confirm, identity)).rejects.toBe(failure);
    expect(calls).toHaveLength(1);
    expect(confirm).not.toHaveBeenCalled();
  });
});

describe('the node queue', () => {
  const snapshot = (version: number, state = 'waiting'): NodeQueueSnapshot => ({
    version,
    entries: [{ id: 'e', version: 1, state, position: 1, source: { kind: 'local', taskID: 't' }, updatedAt: '' }],
  });

  it('ignores a reply older than the held snapshot and keeps unchanged parts', () => {
    const held = snapshot(5);
    expect(mergeNodeQueueSnapshot(held, snapshot(4, 'admitted'))).toBe(held);
    const same = mergeNodeQueueSnapshot(held, snapshot(5));
    expect(same.entries[0]).toBe(held.entries[0]);
    expect(mergeNodeQueueSnapshot(held, snapshot(6, 'admitted')).entries[0]!.state).toBe('admitted');
  });

  it.each([
    ['a 4xx refusal is forgotten', apiError(409), null],
    ['a network failure stays pending for a retry', new Error('offline'), 'kept'],
    ['a server failure stays pending', apiError(503), 'kept'],
  ])('%s', async (_name, failure, expected) => {
    const { api } = fakeApi({ '/node-queue/pause': failure });
    const operation: QueueOperation = { path: '/node-queue/pause', body: { operationID: 'op' } };
    let pending: QueueOperation | null = null;
    await expect(runQueueOperation(api, operation, (next) => { pending = next; })).rejects.toBe(failure);
    expect(pending === null ? null : 'kept').toBe(expected);
  });

  describe('polling', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('polls again 2.5 s after each poll ends, through failures, until stopped', async () => {
      let fail = true;
      const { api, calls } = fakeApi({ '/node-queue': () => (fail ? new Error('down') : snapshot(1)) });
      const errors: string[] = [];
      const snapshots: NodeQueueSnapshot[] = [];
      const poller = startNodeQueuePolling({ api, onSnapshot: (s) => snapshots.push(s), onError: (m) => errors.push(m) });
      await vi.advanceTimersByTimeAsync(0);
      expect(errors).toEqual(['down']);
      fail = false;
      await vi.advanceTimersByTimeAsync(2_499);
      expect(calls).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(snapshots).toHaveLength(1);
      poller.stop();
      await vi.advanceTimersByTimeAsync(10_000);
      expect(calls).toHaveLength(2);
    });
  });
});
