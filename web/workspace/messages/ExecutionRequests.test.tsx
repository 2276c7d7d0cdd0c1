import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { RemoteTask } from '../../records/network';
import type { Task } from '../../records/task';
import { makeTask } from '../../records/test-support/records';
import { remote as makeRemote } from '../records/test-support/test-fixtures';
import { ExecutionRequests } from './ExecutionRequests';
import { requestRights } from './request-rights';

const calls = vi.hoisted(() => [] as { path: string; body: unknown }[]);
vi.mock('../../shell/api', () => ({
  apiRequest: async (path: string, body: unknown) => {
    calls.push({ path, body });
    return {};
  },
}));

const owner = { id: 'u1', owner: true };
const member = { id: 'u2', owner: false };
const approval = { id: 'ap1', permission: 'bash', metadata: { command: 'rm -rf build' } };
const question = { id: 'q1', questions: [{ question: 'First?', options: [{ label: 'a', description: 'the a' }] }, { question: 'Second?' }] };
const perform = async (action: () => Promise<unknown>) => {
  await action();
  return true;
};

function draw(subject: { local?: Task; remote?: RemoteTask }, user = owner, busy = false) {
  return render(<ExecutionRequests {...subject} data={{ user: { ...user, name: '' } as never }} busy={busy} perform={perform} />);
}

beforeEach(() => {
  calls.length = 0;
});

describe('answer rights', () => {
  it.each([
    ['the local approver', { local: makeTask({ approverID: 'u1', creatorID: 'x', assigneeID: 'x' }) }, owner, { approve: true, answer: false }],
    ['a local creator who is not the approver', { local: makeTask({ approverID: 'x', creatorID: 'u1' }) }, owner, { approve: false, answer: true }],
    ['the owner of an outgoing remote task that started', { remote: makeRemote({ direction: 'outgoing', executionSequence: 2 }) }, owner, { approve: true, answer: true }],
    ['the owner before the remote task started', { remote: makeRemote({ direction: 'outgoing', executionSequence: 0 }) }, owner, { approve: false, answer: false }],
    ['the owner of an incoming remote task', { remote: makeRemote({ direction: 'incoming', executionSequence: 2 }) }, owner, { approve: false, answer: false }],
    ['a member on an outgoing remote task', { remote: makeRemote({ direction: 'outgoing', executionSequence: 2 }) }, member, { approve: false, answer: false }],
  ])('%s', (_name, subject, user, rights) => {
    expect(requestRights(subject, user)).toEqual(rights);
  });

  it('shows an incoming task\'s approval as waiting for its approver', () => {
    draw({ remote: makeRemote({ direction: 'incoming', remoteApprovals: [approval] }) });
    expect(screen.getByText('等待指定审批人处理。')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '仅本次允许' })).toBeNull();
  });

  it('disables the answers while the remote control is pending', () => {
    draw({ remote: makeRemote({ direction: 'outgoing', controlPending: true, remoteApprovals: [approval], remoteQuestions: [question] }) });
    for (const name of ['拒绝', '仅本次允许', '回复']) expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('replies', () => {
  it('answers a local approval once', async () => {
    draw({ local: makeTask({ id: 't9', approvals: [approval] }) });
    expect(screen.getByText('rm -rf build')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '仅本次允许' }));
    await vi.waitFor(() => expect(calls).toEqual([{ path: '/tasks/t9/permissions/ap1', body: { reply: 'once' } }]));
  });

  it('sends two sub-questions as two single-element lists in order', async () => {
    draw({ local: makeTask({ id: 't9', questions: [question] }) });
    expect(screen.getByText('a：the a')).toBeTruthy();
    fireEvent.change(screen.getByLabelText(/^First\?/), { target: { value: 'a' } });
    fireEvent.change(screen.getByLabelText(/^Second\?/), { target: { value: 'b' } });
    fireEvent.submit(screen.getByRole('form', { name: '补充一点信息' }));
    await vi.waitFor(() => expect(calls).toEqual([{ path: '/tasks/t9/questions/q1', body: { answers: [['a'], ['b']] } }]));
  });

  it('carries the remote task\'s current execution sequence', async () => {
    const task = makeRemote({ id: 'r7', direction: 'outgoing', executionSequence: 5, remoteApprovals: [approval] });
    draw({ remote: task });
    fireEvent.click(screen.getByRole('button', { name: '拒绝' }));
    await vi.waitFor(() =>
      expect(calls).toEqual([
        { path: '/network/tasks/r7/control', body: { expectedExecutionSequence: 5, action: { kind: 'permission', requestID: 'ap1', reply: 'reject' }, confirmed: true } },
      ]),
    );
  });
});
