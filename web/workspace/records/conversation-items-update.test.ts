import { describe, expect, it } from 'vitest';

import type { Bootstrap } from '../../records/bootstrap';
import type { Task } from '../../records/task';
import { buildConversationItems } from './conversation-items';
import { updateConversationItems } from './conversation-items-update';
import { makeBootstrap, makeTask, network, remoteTask, stepWith, streamedMessage, uuid, workflow } from './test-support/records';

const at = (minute: number) => `2025-01-01T00:${String(minute).padStart(2, '0')}:00.000Z`;
const plain = [1, 2, 3, 4, 5].map((n) => makeTask({ id: uuid(n), title: `Task ${n}`, createdAt: at(n), updatedAt: at(n) }));
const stepTask = makeTask({ id: uuid(20), updatedAt: at(20) });
const carriedTask = makeTask({ id: uuid(30), updatedAt: at(30) });
const before = makeBootstrap({
  tasks: [...plain, stepTask, carriedTask],
  workflows: [workflow({ id: uuid(21), steps: [stepWith('a', [{ executionID: uuid(20) }])] })],
  network: { ...network(), remoteTasks: [remoteTask({ id: uuid(31), localTaskID: uuid(30) })] },
  conversationPreferences: { [`local:${uuid(2)}`]: { title: 'Renamed', pinned: true } },
});

const withTask = (id: string, change: (task: Task) => Task): Bootstrap => ({
  ...before,
  tasks: before.tasks.map((task) => (task.id === id ? change(task) : task)),
});

describe('updating the conversation list after a change to a few local tasks', () => {
  const items = buildConversationItems(before);

  it.each([
    ['a streamed message', withTask(uuid(3), (task) => ({ ...task, messages: [streamedMessage('m1', 'Hello')] }))],
    ['a task that becomes the newest', withTask(uuid(1), (task) => ({ ...task, updatedAt: at(59) }))],
    ['a task that becomes the oldest', withTask(uuid(4), (task) => ({ ...task, updatedAt: '2024-12-31T00:00:00.000Z' }))],
    ['a renamed conversation\'s task', withTask(uuid(2), (task) => ({ ...task, title: 'New title', updatedAt: at(40) }))],
    ['two tasks at once', { ...before, tasks: before.tasks.map((task, index) => (index < 2 ? { ...task, updatedAt: at(50 + index) } : task)) }],
  ])('%s gives the list a whole rebuild gives, keeping the other items', (_name, after) => {
    const updated = updateConversationItems(items, before, after);
    expect(updated).toEqual(buildConversationItems(after));
    const changedKeys = new Set(after.tasks.filter((task, index) => task !== before.tasks[index]).map((task) => `local:${task.id}`));
    for (const item of updated!) {
      if (!changedKeys.has(item.key)) expect(item).toBe(items.find((candidate) => candidate.key === item.key));
    }
  });

  it.each([
    ['a workflow\'s step task', withTask(uuid(20), (task) => ({ ...task, state: 'waiting_approval' }))],
    ['a task a remote task carries', withTask(uuid(30), (task) => ({ ...task, updatedAt: at(59) }))],
    ['a new task', { ...before, tasks: [...before.tasks, makeTask({ id: uuid(40) })] }],
    ['a task replaced by another', { ...before, tasks: [makeTask({ id: uuid(41) }), ...before.tasks.slice(1)] }],
    ['changed workflows', { ...before, workflows: [...before.workflows] }],
    ['changed preferences', { ...before, conversationPreferences: {} }],
  ])('leaves %s to a whole rebuild', (_name, after) => {
    expect(updateConversationItems(items, before, after)).toBeNull();
  });

  it('finds a conversation whose item holds an equal copy of its task (kept by an earlier merge)', () => {
    const copied = buildConversationItems(structuredClone(before));
    const after = withTask(uuid(5), (task) => ({ ...task, updatedAt: at(59) }));
    expect(updateConversationItems(copied, before, after)).toEqual(buildConversationItems(after));
  });

  it('keeps the list itself when no task changed', () => {
    expect(updateConversationItems(items, before, { ...before, tasks: [...before.tasks] })).toBe(items);
  });
});
