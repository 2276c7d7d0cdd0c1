import { describe, expect, it } from 'vitest';

import { canWriteConversation } from './conversation-access';
import { stopButtonLabel, stopControl, stopPhase } from './stop-control';
import { OTHER, REMOTE_ID, TASK_ID, USER, WORKFLOW_ID, remote, task, workflow } from '../records/test-support/test-fixtures';

describe('stop control', () => {
  it.each([
    ['a running workflow of the user', { workflow: workflow() }, `workflow:${WORKFLOW_ID}:r1`, `/workflows/${WORKFLOW_ID}/control`],
    ['a workflow of another user', { workflow: workflow({ creatorID: 'u9' }) }, null, null],
    ['a completed workflow', { workflow: workflow({ state: 'completed' }) }, null, null],
    ['a running local task', { localTask: task({ state: 'running', sessionID: 's', runAfter: 2 }) }, `task:${TASK_ID}:s:2`, `/tasks/${TASK_ID}/stop`],
    ['a local task without a session', { localTask: task({ state: 'running' }) }, null, null],
    ['a ready local task', { localTask: task({ state: 'ready', sessionID: 's' }) }, null, null],
    ['an outgoing running remote task', { remote: remote() }, `remote:${REMOTE_ID}:3`, `/network/tasks/${REMOTE_ID}/control`],
    ['a remote task not started', { remote: remote({ executionState: 'not_started' }) }, null, null],
    // Only the device that sent a task controls its execution.
    ['an incoming remote task', { remote: remote({ direction: 'incoming' }) }, null, null],
    ['a remote task without an execution yet', { remote: remote({ executionSequence: 0 }) }, null, null],
    ['a declined remote task', { remote: remote({ status: 'declined' }) }, null, null],
    ['a remote task in review', { remote: remote({ executionState: 'review' }) }, null, null],
    ['a remote task whose id needs encoding', { remote: remote({ id: 'r/1' }) }, 'remote:r/1:3', '/network/tasks/r%2F1/control'],
  ])('%s', (_name, parts, key, path) => {
    const control = stopControl({ key: 'k', ...parts }, USER);
    expect(control?.key ?? null).toBe(key);
    expect(control?.path ?? null).toBe(path);
  });

  it('a remote stop carries the execution sequence it was based on', () => {
    expect(stopControl({ key: 'k', remote: remote() }, USER)?.body).toEqual({
      expectedExecutionSequence: 3, action: { kind: 'stop' }, confirmed: true,
    });
  });

  const base = { key: 'c', path: '/p', body: {}, confirming: false, blocked: false, unconfirmed: false };
  const none = { phase: 'none' } as const;
  it.each([
    ['no control', null, none, null],
    ['idle', base, none, 'ready'],
    ['sending', base, { key: 'c', phase: 'sending' as const }, 'confirming'],
    ['the service confirms', { ...base, confirming: true }, none, 'confirming'],
    ['the request was accepted', base, { key: 'c', phase: 'confirming' as const }, 'confirming'],
    ['the confirmation timed out', base, { key: 'c', phase: 'retry' as const }, 'retry'],
    ['a phase of another run', base, { key: 'old', phase: 'retry' as const }, 'ready'],
    ['an interrupted task', { ...base, unconfirmed: true }, none, 'retry'],
    ['a remote control pending', { ...base, blocked: true }, none, 'waiting'],
  ])('phase when %s', (_name, control, state, phase) => {
    expect(stopPhase(control, state)).toBe(phase);
  });

  it.each([
    ['running', {}, 'ready'],
    ['stopping', { executionState: 'stopping', controlPending: true }, 'confirming'],
    ['with a control pending', { controlPending: true }, 'waiting'],
    ['interrupted', { executionState: 'interrupted' }, 'retry'],
  ] as const)('an outgoing remote task %s shows the stop phase %s', (_name, overrides, phase) => {
    expect(stopPhase(stopControl({ key: 'k', remote: remote(overrides) }, USER), none)).toBe(phase);
  });

  it.each([
    ['waiting', '等待远端确认'],
    ['confirming', '正在确认停止'],
    ['retry', '重试停止'],
    ['ready', '停止'],
  ] as const)('label of %s', (phase, label) => {
    expect(stopButtonLabel(phase)).toBe(label);
  });
});

describe('canWrite', () => {
  const rejectedEntry = { id: 'q', version: 1, state: 'ended', position: null, endReason: { code: 'rejected' }, source: { kind: 'local', taskID: TASK_ID }, updatedAt: '' } as const;
  it.each([
    ['no selection', null, undefined, USER, undefined, true],
    ['a key no item has yet', 'workflow:x', undefined, USER, undefined, false],
    ['own workflow', 'k', { workflow: workflow() }, USER, undefined, true],
    ["another's workflow", 'k', { workflow: workflow() }, OTHER, undefined, false],
    ['own stopped task', 'k', { localTask: task({ state: 'stopped' }) }, USER, undefined, true],
    ['own task rejected by the queue', 'k', { localTask: task({ state: 'stopped' }) }, USER, rejectedEntry, false],
    ['a completed task of its creator', 'k', { localTask: task({ state: 'accepted', assigneeID: 'u9' }) }, USER, undefined, false],
    ['a running task of its creator', 'k', { localTask: task({ state: 'running', assigneeID: 'u9' }) }, USER, undefined, true],
    ['a task of someone else', 'k', { localTask: task({ state: 'running', creatorID: 'u8', assigneeID: 'u9' }) }, OTHER, undefined, false],
    ['an outgoing remote task of the owner', 'k', { remote: remote() }, USER, undefined, true],
    ['an outgoing remote task for a non-owner', 'k', { remote: remote() }, OTHER, undefined, false],
  ])('%s', (_name, selectedKey, parts, user, queueEntry, expected) => {
    const subject = parts ? { key: 'k', ...parts } : undefined;
    expect(canWriteConversation({ selectedKey, subject, user, queueEntry: queueEntry as never })).toBe(expected);
  });
});
