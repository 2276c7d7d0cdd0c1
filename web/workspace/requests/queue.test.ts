import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { NodeQueueEntry } from '../../records/network';
import { buildConversationItems } from '../records/conversation-items';
import type { Bootstrap } from '../../records/bootstrap';
import {
  type NodeQueueSnapshot,
  type QueueOperation,
  mergeNodeQueueSnapshot,
  queueEntryConversation,
  runQueueOperation,
  startNodeQueuePolling,
  stoppableTaskForEntry,
  visibleQueueEntries,
} from './node-queue';
import { TARGET_CHANGED_TEXT, submitWithQueueConfirmation } from './queue-confirmation';
import { LOCAL_NODE, TASK_ID, apiError, fakeApi, remote, task, workflow } from '../records/test-support/test-fixtures';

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
    expect(first!.requestID).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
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

  it('gives up after four attempts and asks only where a consent can still be sent', async () => {
    const { api, calls } = fakeApi({ '/network/tasks': apiError(409, { queueConfirmation: confirmation }) });
    const confirm = vi.fn(async () => true);
    await expect(submitWithQueueConfirmation(api, '/network/tasks', {}, confirm, identity)).rejects.toThrow(TARGET_CHANGED_TEXT);
    expect(calls).toHaveLength(4);
    // Every "继续提交" leads to one more attempt; none is shown after the last one.
    expect(confirm).toHaveBeenCalledTimes(3);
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

describe('which queue entries the rail shows and can stop', () => {
  const entry = (state: string, taskID = TASK_ID, endCode?: string): NodeQueueEntry => ({
    id: `e-${state}`, version: 1, state, position: null, localTaskID: taskID, source: { kind: 'local', taskID },
    ...(endCode ? { endReason: { code: endCode } } : {}), updatedAt: '',
  });

  it.each([
    ['a waiting entry', entry('waiting'), 'stopped', true, false],
    ['an admitted entry of a running task', entry('admitted'), 'running', true, true],
    ['an admitted entry whose task stopped', entry('admitted'), 'stopped', false, false],
    ['a stopped entry whose task still runs', entry('ended', TASK_ID, 'stopped'), 'running', true, true],
    ['a stopped entry whose task is stopping', entry('ended', TASK_ID, 'stopped'), 'stopping', true, false],
    ['a completed entry', entry('ended', TASK_ID, 'completed'), 'running', false, true],
    ['a failed task holding its slot', entry('admitted'), 'failed', true, true],
  ])('%s', (_, queued, state, visible, stoppable) => {
    const tasks = [task({ state: state as never, sessionID: 'ses_1' })];
    expect(visibleQueueEntries([queued], tasks)).toEqual(visible ? [queued] : []);
    expect(stoppableTaskForEntry(queued, tasks)?.id).toBe(stoppable ? TASK_ID : undefined);
  });

  it('a task without a session cannot be stopped from the queue', () => {
    expect(stoppableTaskForEntry(entry('admitted'), [task({ state: 'running', sessionID: '' })])).toBeUndefined();
  });

  it('finds the conversation of an entry through its task, a remote task or a workflow attempt', () => {
    const stepTask = '7c9e6679-7425-40de-944b-e07fc1f90ae7';
    const flow = workflow({
      steps: [{ id: 's', title: '', instructions: '', state: 'running', dependsOn: [], nodeID: null, checkpoint: '', retries: [],
        attempts: [{ executionID: stepTask, kind: 'local', nodeID: LOCAL_NODE, phase: 'running' }] }] as never,
    });
    const items = buildConversationItems({
      user: { id: 'u1', owner: true }, tasks: [task(), task({ id: stepTask, collaboration: { workflowID: flow.id } } as never)],
      workflows: [flow], network: { local: { id: LOCAL_NODE }, nearby: [], brains: [], remoteTasks: [remote()], brainTasks: [] },
      conversationPreferences: {},
    } as unknown as Bootstrap);
    const of = (source: NodeQueueEntry['source']) => queueEntryConversation({ ...entry('waiting'), source }, items)?.key;
    expect(of({ kind: 'local', taskID: TASK_ID })).toBe(`local:${TASK_ID}`);
    expect(of({ kind: 'local', taskID: stepTask })).toBe(`workflow:${flow.id}`);
    expect(of({ kind: 'remote', remoteTaskID: remote().id })).toBe(`remote:${remote().id}`);
    expect(of({ kind: 'local', taskID: 'unknown' })).toBeUndefined();
  });
});
