import { describe, expect, it } from 'vitest';

import { makeTask, streamedMessage as message } from '../../records/test-support/records';
import type { Task, TaskMessage } from '../../records/task';
import { keepStreamedMessages, mergeTaskStream, parseTaskStreamData, type TaskStreamEvent } from './task-stream';

const task = (overrides: Partial<Task> = {}) =>
  makeTask({ messages: [message('user-1', 'question'), message('m1', 'partial', 5)], ...overrides });

const event = (msg: TaskMessage, overrides: Partial<TaskStreamEvent> = {}): TaskStreamEvent => ({
  taskID: 't1',
  sessionID: 's1',
  runAfter: 7,
  message: msg,
  ...overrides,
});

describe('mergeTaskStream', () => {
  it.each([
    ['an older stream version', event(message('m1', 'stale', 3))],
    ['the same stream version', event(message('m1', 'same', 5))],
    ['another task', event(message('m9', 'x', 1), { taskID: 't2' })],
    ['another session', event(message('m9', 'x', 1), { sessionID: 's2' })],
    ['another run', event(message('m9', 'x', 1), { runAfter: 8 })],
  ])('ignores %s', (_name, streamed) => {
    const original = task();
    expect(mergeTaskStream(original, streamed)).toBe(original);
  });

  it.each(['review', 'accepted', 'stopped', 'ready'])('ignores a task in the state %s', (state) => {
    const original = task({ state });
    expect(mergeTaskStream(original, event(message('m1', 'newer', 6)))).toBe(original);
  });

  it.each(['running', 'waiting_approval', 'waiting_input', 'stopping'])(
    'replaces a message in place with a newer version while %s',
    (state) => {
      const original = task({ state });
      const merged = mergeTaskStream(original, event(message('m1', 'grown', 6)));
      expect(merged.messages.map((m) => m.text)).toEqual(['question', 'grown']);
      expect(original.messages[1]!.text).toBe('partial');
    },
  );

  it('appends a message with a new id', () => {
    const merged = mergeTaskStream(task(), event(message('m2', 'next', 1)));
    expect(merged.messages.map((m) => m.id)).toEqual(['user-1', 'm1', 'm2']);
  });

  it('counts an absent stream version as 0', () => {
    const original = task({ messages: [message('m1', 'loaded')] });
    expect(mergeTaskStream(original, event(message('m1', 'no version')))).toBe(original);
    expect(mergeTaskStream(original, event(message('m1', 'v1', 1))).messages[0]!.text).toBe('v1');
  });
});

describe('keepStreamedMessages', () => {
  it('keeps a message streamed just before a load that does not carry it yet', () => {
    const previous = task({ messages: [message('user-1', 'question'), message('m1', 'streamed', 2)] });
    const loaded = task({ messages: [message('user-1', 'question')] });
    expect(keepStreamedMessages(previous, loaded).messages.map((m) => m.text)).toEqual(['question', 'streamed']);
  });

  it('keeps the loaded message when it is at least as new', () => {
    const previous = task({ messages: [message('m1', 'streamed', 2)] });
    const loaded = task({ messages: [message('m1', 'loaded', 4)] });
    expect(keepStreamedMessages(previous, loaded)).toBe(loaded);
  });

  it('drops streamed messages once the loaded task has finished', () => {
    const previous = task({ messages: [message('m1', 'streamed', 2)] });
    const loaded = task({ state: 'review', messages: [message('m1', 'final')] });
    expect(keepStreamedMessages(previous, loaded)).toBe(loaded);
  });

  it('drops streamed messages of an earlier run', () => {
    const previous = task({ messages: [message('m1', 'streamed', 2)] });
    const loaded = task({ runAfter: 8, messages: [] });
    expect(keepStreamedMessages(previous, loaded)).toBe(loaded);
  });
});

describe('parseTaskStreamData', () => {
  it.each([
    ['not JSON', '{oops', 'not-json'],
    ['a JSON array', '[]', 'unusable'],
    ['an event without a message', '{"taskID":"t1","sessionID":"s1","runAfter":1}', 'unusable'],
    ['a message without an id', '{"taskID":"t1","message":{"text":"x"}}', 'unusable'],
    ['a textual stream version', '{"taskID":"t1","message":{"id":"m","streamVersion":"3"}}', 'unusable'],
    ['a complete event', '{"taskID":"t1","sessionID":"s1","runAfter":1,"message":{"id":"m","text":"x","streamVersion":3}}', 'event'],
  ])('reads %s', (_name, data, kind) => {
    expect(parseTaskStreamData(data).kind).toBe(kind);
  });
});
