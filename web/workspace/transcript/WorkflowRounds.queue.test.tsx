import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { Workflow } from '../../records/workflow';
import { makeBootstrap, network, nodeID, step, uuid, workflow } from '../records/test-support/records';
import { WorkflowRounds } from './WorkflowRounds';

const api = vi.hoisted(() => ({ calls: [] as { path: string; body: unknown }[] }));
vi.mock('../../shell/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/api')>()),
  apiRequest: async (path: string, body?: unknown) => {
    api.calls.push({ path, body });
    if (path.endsWith('/diagnostics')) throw new Error('unavailable');
    if (path.includes('/context/knowledge')) return { entries: [], nextOffset: null };
    return {};
  },
}));

const peer = nodeID('P');
const nodeName = (id: string) => (id === peer ? 'Peer' : 'This');
const performed = { count: 0 };
const perform = async (action: () => Promise<unknown>) => {
  performed.count += 1;
  await action();
  return true;
};
const data = makeBootstrap({ network: network({ paired: [{ id: peer, name: 'Peer' } as never] }) });
const posts = () => api.calls.filter((call) => call.body !== undefined);

beforeEach(() => {
  api.calls.length = 0;
  performed.count = 0;
});

describe('rounds and queue', () => {
  const drawRounds = (value: Workflow) => render(<WorkflowRounds value={value} data={data} busy={false} perform={perform} nodeName={nodeName} />);
  const queued = (n: number, extra: object = {}) => ({ requestID: uuid(n), state: 'queued', text: `follow-up ${n}`, inputFiles: [], ...extra });

  it('shows no divider for one round and numbers rounds when there are more', () => {
    const one = drawRounds(workflow());
    expect(one.container.querySelector('.workflow-round-divider')).toBeNull();
    one.unmount();
    const two = drawRounds(workflow({ roundRequestID: uuid(200), rounds: [{ requestID: uuid(100), description: 'first', planVersion: 1, planner: step('planner'), steps: [], state: 'completed' }] }));
    expect([...two.container.querySelectorAll('.workflow-round-divider')].map((element) => element.textContent)).toEqual(['第 1 轮', '第 2 轮']);
  });

  it('reads the model line of queued messages and cancels by request id', () => {
    const value = workflow({ messages: [queued(301), queued(302, { model: null }), queued(303, { model: 'gone-model', reasoningEffort: 'high' })] as Workflow['messages'] });
    drawRounds(value);
    expect([...document.querySelectorAll('.workflow-queue-model')].map((element) => element.textContent)).toEqual([
      '本机执行模型：沿用前一轮模型',
      '本机执行模型：默认模型',
      expect.stringContaining('本机执行模型：gone-model · '),
    ]);
    expect(screen.getByText('排队第 3 条')).toBeTruthy();
    fireEvent.click(screen.getAllByText('取消排队')[1]!);
    expect(posts()).toEqual([{ path: `/workflows/${value.id}/messages/control`, body: { action: 'cancel', requestID: uuid(302) } }]);
  });

  it.each([
    ['stopping', 'stopping', true, false],
    ['a queue failure', 'completed', false, true],
  ])('with %s shows the right recovery', (_name, state, confirming, retry) => {
    drawRounds(workflow({ state, queueError: 'workflow_queue_failed', messages: [queued(301)] as Workflow['messages'] }));
    expect(document.querySelector('.workflow-message-recovery')?.textContent === '正在确认停止').toBe(confirming);
    expect(screen.queryByText('重试') !== null).toBe(retry);
  });

  it('reloads through the busy gate once an edit of a queued message is saved', async () => {
    const value = workflow({ messages: [queued(301)] as Workflow['messages'] });
    render(<WorkflowRounds value={value} data={data} busy={false} perform={perform} nodeName={nodeName} canEdit />);
    fireEvent.click(screen.getByRole('button', { name: '编辑待执行消息' }));
    const editor = screen.getByRole('dialog', { name: '编辑待执行消息' });
    fireEvent.change(within(editor).getByRole('textbox', { name: '消息正文' }), { target: { value: 'follow-up 301, sharper' } });
    fireEvent.click(within(editor).getByRole('button', { name: '保存修改' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: '编辑待执行消息' })).toBeNull());
    expect(posts().map((post) => post.path)).toEqual([`/workflows/${value.id}/messages/edit`]);
    expect(performed.count).toBe(1);
  });
});
