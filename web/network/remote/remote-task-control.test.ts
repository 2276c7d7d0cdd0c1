import { describe, expect, it } from 'vitest';

import { questionAction, remoteControlRequest, remoteStopState, stopAction } from './remote-task-control';

const task = { id: 'r/1', direction: 'outgoing' as const, status: 'accepted', executionSequence: 2, executionState: 'running', controlPending: false };

describe('remote task control', () => {
  it('sends two answers as two one-element lists in question order', () => {
    expect(questionAction('q1', ['Yes', 'Blue'])).toEqual({ kind: 'question', requestID: 'q1', answers: [['Yes'], ['Blue']] });
  });

  it('names the execution, encodes the id, and limits only the stop', () => {
    const stop = remoteControlRequest(task, stopAction())!;
    expect(stop).toEqual({
      path: '/network/tasks/r%2F1/control',
      body: { expectedExecutionSequence: 2, action: { kind: 'stop' }, confirmed: true },
      timeoutMilliseconds: 15_000,
    });
    expect(remoteControlRequest(task, questionAction('q', ['a']))!.timeoutMilliseconds).toBeUndefined();
  });

  it('never builds a request for an incoming task', () => {
    expect(remoteControlRequest({ ...task, direction: 'incoming' }, stopAction())).toBeNull();
  });

  it.each([
    [{}, 'available'],
    [{ executionSequence: 0 }, 'none'],
    [{ executionSequence: 0, executionState: 'stopping' }, 'none'],
    [{ status: 'declined' }, 'none'],
    [{ executionState: 'review' }, 'none'],
    [{ executionState: 'stopping', controlPending: true }, 'confirming'],
    [{ controlPending: true }, 'blocked'],
    [{ executionState: 'interrupted' }, 'unconfirmed'],
  ])('%j → %s', (overrides, state) => {
    expect(remoteStopState({ ...task, ...overrides })).toBe(state);
  });
});
