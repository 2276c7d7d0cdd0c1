import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { Workflow, WorkflowDiagnostics } from '../../records/workflow';
import { makeBootstrap, network, nodeID, remoteTask, step, stepWith, uuid, workflow } from '../records/test-support/records';
import { searchTargetId } from '../search/highlights';
import { WorkflowConversation, type WorkflowConversationProps } from './WorkflowConversation';
import { selectedStepAttempt, workflowActivity } from './workflow-view';
import { currentStepExecutions, executionsAwaitingReply } from './step-executions';

const api = vi.hoisted(() => ({
  calls: [] as { path: string; body: unknown }[],
  diagnostics: null as null | ((path: string) => unknown),
}));
vi.mock('../../shell/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/api')>()),
  apiRequest: async (path: string, body?: unknown) => {
    api.calls.push({ path, body });
    if (path.endsWith('/diagnostics')) {
      if (!api.diagnostics) throw new Error('unavailable');
      return api.diagnostics(path);
    }
    if (path.includes('/context/knowledge')) return { entries: [], nextOffset: null };
    return {};
  },
}));

const peer = nodeID('P');
const nodeName = (id: string) => (id === peer ? 'Peer' : 'This');
const perform = async (action: () => Promise<unknown>) => {
  await action();
  return true;
};
const data = makeBootstrap({ network: network({ paired: [{ id: peer, name: 'Peer' } as never] }) });

function draw(value: Workflow, extra: Partial<WorkflowConversationProps> = {}) {
  return render(<WorkflowConversation value={value} data={data} busy={false} perform={perform} nodeName={nodeName} {...extra} />);
}

const toggle = () => fireEvent.click(document.querySelector('.activity-toggle')!);
const posts = () => api.calls.filter((call) => call.body !== undefined);

beforeEach(() => {
  api.calls.length = 0;
  api.diagnostics = null;
});

describe('the selected step', () => {
  it('is the planner without a plan, labelled "规划过程" and not editable', () => {
    const planning = workflow({ state: 'planning', planVersion: 0, planner: step('planner', { state: 'running', title: '规划任务' }) });
    expect(selectedStepAttempt(planning, null)).toMatchObject({ planner: true, step: { id: 'planner' } });
    draw(planning);
    toggle();
    expect(screen.getByText('规划过程')).toBeTruthy();
    expect(screen.queryByText('修改此步骤')).toBeNull();
  });

  it('opens on a step hit of its own round and ignores a hit of another round', () => {
    const value = workflow({ steps: [stepWith('s1', [{}]), stepWith('s2', [{ executionID: uuid(902) }], { title: 'Second' })] });
    const hit = (roundID: string) => ({ id: searchTargetId({ kind: 'step', roundID, stepID: 's2', attempt: 1 }), revision: 1 });
    const other = draw(value, { searchMatch: hit(uuid(555)) });
    expect(other.container.querySelector('.workflow-step-detail')).toBeNull();
    other.unmount();
    const own = draw(value, { searchMatch: hit(value.requestID) });
    expect(own.container.querySelector('.workflow-step-detail')?.getAttribute('data-step-id')).toBe('s2');
  });
});

describe('the activity label and tone', () => {
  const running = (id: string, n: number) => stepWith(id, [{ executionID: uuid(n), phase: 'running' }], { state: 'running' });

  it.each([
    ['two running executions give the state text', workflow({ steps: [running('a', 901), running('b', 902)] }), { tone: 'active', label: '任务进行中' }],
    ['one running execution gives its step and device', workflow({ steps: [running('a', 901)] }), { tone: 'active', label: 'a · This' }],
    ['a pending confirmation alone asks for attention', workflow({ state: 'running', pendingConfirmation: { nodeID: peer, waitingCount: 2 } }), { tone: 'attention', attentionCount: 1 }],
  ])('%s', (_name, value, expected) => {
    const executions = currentStepExecutions(value, data);
    const activity = workflowActivity(value, executions, executionsAwaitingReply(executions, value.state), { connected: true, historical: false, nodeName });
    expect(activity).toMatchObject(expected);
  });
});

describe("a step handed off to the paired device", () => {
  const handedOff = (remote: Partial<Parameters<typeof remoteTask>[0]>) => {
    const value = workflow({
      state: 'running',
      steps: [stepWith('a', [{ phase: 'completed', outcome: { kind: 'handoff' } }, { kind: 'remote', executionID: uuid(960), nodeID: peer, phase: 'running' }], { state: 'running' })],
    });
    const records = { ...data, network: { ...data.network, remoteTasks: [remoteTask({ id: uuid(960), status: 'accepted', executionSequence: 1, ...remote })] } };
    render(<WorkflowConversation value={value} data={records} busy={false} perform={perform} nodeName={nodeName} />);
  };

  it('shows what its remote task reports, as live text and in the step detail', () => {
    handedOff({ executionState: 'running', executionSummary: 'Peer is converting the data' });
    expect(document.querySelector('.workflow-live-text')?.textContent).toContain('Peer is converting the data');
    expect(document.querySelector('.activity-label, .conversation-activity')?.textContent).toContain('a · Peer');
    toggle();
    expect(document.querySelector('.workflow-step-detail')?.textContent).toContain('Peer is converting the data');
  });

  it("asks for the remote task's approvals and sends the answer as its control request", async () => {
    handedOff({ executionState: 'waiting_approval', remoteApprovals: [{ id: 'ap-1', permission: 'bash', patterns: [], metadata: { command: 'ffmpeg -i in.mov out.mp4' } }] });
    expect(screen.getByText('ffmpeg -i in.mov out.mp4')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '仅本次允许' }));
    await waitFor(() => expect(posts().map((call) => call.path)).toEqual([`/network/tasks/${uuid(960)}/control`]));
    expect(posts()[0]!.body).toMatchObject({ expectedExecutionSequence: 1, action: { kind: 'permission', requestID: 'ap-1', reply: 'once' } });
  });
});

describe('controls and requests', () => {
  it('shows pause and stop only while the detail is open', () => {
    draw(workflow({ steps: [stepWith('a', [{ phase: 'running' }], { state: 'running' })] }));
    expect(screen.queryByText('暂停派发')).toBeNull();
    toggle();
    fireEvent.click(screen.getByText('暂停派发'));
    fireEvent.click(screen.getByText('停止整个任务'));
    expect(posts().map((call) => call.body)).toEqual([{ action: 'pause' }, { action: 'stop' }]);
  });

  it('stops through the newest stop control the workspace gave', () => {
    const value = workflow({ steps: [stepWith('a', [{ phase: 'running' }], { state: 'running' })] });
    const [older, newer] = [vi.fn(), vi.fn()];
    const view = draw(value, { stopControl: { confirming: false, stop: older } });
    view.rerender(<WorkflowConversation value={value} data={data} busy={false} perform={perform} nodeName={nodeName} stopControl={{ confirming: false, stop: newer }} />);
    toggle();
    fireEvent.click(screen.getByText('停止整个任务'));
    expect([older.mock.calls.length, newer.mock.calls.length]).toEqual([0, 1]);
    view.rerender(<WorkflowConversation value={value} data={data} busy={false} perform={perform} nodeName={nodeName} stopControl={{ confirming: true, stop: newer }} />);
    expect(screen.getByText('正在确认停止')).toBeTruthy();
  });

  it('retries a failed step with its number of attempts and a fresh request id each time', async () => {
    const failed = stepWith('a', [{ phase: 'failed' }, { phase: 'failed', executionID: uuid(902) }], { state: 'failed' });
    const value = workflow({ state: 'failed', steps: [failed] });
    api.diagnostics = () => ({ workflowID: value.id, roundRequestID: value.requestID, workflowVersion: value.version, steps: [{ stepID: 'a', phase: 'failed', nodes: [], dependencies: [] }] });
    draw(value);
    const retry = await screen.findByText('重试此步骤');
    fireEvent.click(retry);
    fireEvent.click(retry);
    await waitFor(() => expect(posts()).toHaveLength(2));
    const bodies = posts().map((call) => call.body as { attempt: number; requestID: string; stepID: string; version: number });
    expect(bodies.map(({ attempt, stepID, version }) => ({ attempt, stepID, version }))).toEqual([
      { attempt: 2, stepID: 'a', version: 3 },
      { attempt: 2, stepID: 'a', version: 3 },
    ]);
    expect(bodies[0]!.requestID).not.toBe(bodies[1]!.requestID);
  });

  it('confirms queueing with the device id', () => {
    const value = workflow({ pendingConfirmation: { nodeID: peer, waitingCount: 3 } });
    draw(value);
    expect(screen.getByText('Peer 当前已有 3 项排队或执行中的工作。是否继续提交到这台设备？')).toBeTruthy();
    fireEvent.click(screen.getByText('确认继续排队'));
    expect(posts()).toEqual([{ path: `/workflows/${value.id}/confirm`, body: { nodeID: peer } }]);
  });
});

describe('recovery diagnostics', () => {
  const placement = (value: Workflow, version = value.version): WorkflowDiagnostics => ({
    workflowID: value.id,
    roundRequestID: value.requestID,
    workflowVersion: version,
    steps: [{ stepID: 'a', phase: 'placement', nodes: [{ nodeID: data.network.local!.id, reasons: [{ code: 'model_unavailable' }, { code: 'queue_unavailable' }] }], dependencies: [] }],
  });
  const waiting = workflow({ steps: [step('a', { state: 'ready' })] });

  it('explains a placement without a qualifying device; a member gets no model or queue buttons', async () => {
    api.diagnostics = () => placement(waiting);
    const owner = draw(waiting, { navigateDiagnostics: () => undefined });
    expect(await screen.findByText('当前没有满足要求的设备')).toBeTruthy();
    expect(screen.getByText('打开模型设置')).toBeTruthy();
    expect(screen.getByText('查看本机队列')).toBeTruthy();
    owner.unmount();
    render(<WorkflowConversation value={waiting} data={{ ...data, user: { ...data.user, owner: false } }} busy={false} perform={perform} nodeName={nodeName} navigateDiagnostics={() => undefined} />);
    expect(await screen.findByText('当前没有满足要求的设备')).toBeTruthy();
    expect(screen.queryByText('打开模型设置')).toBeNull();
    expect(screen.queryByText('查看本机队列')).toBeNull();
  });

  it('hides the diagnostics of an older version until an answer for the new one arrives', async () => {
    api.diagnostics = () => placement(waiting);
    const view = draw(waiting);
    await screen.findByText('当前没有满足要求的设备');
    api.diagnostics = () => placement(waiting, waiting.version);
    view.rerender(<WorkflowConversation value={{ ...waiting, version: waiting.version + 1 }} data={data} busy={false} perform={perform} nodeName={nodeName} />);
    expect(screen.queryByText('当前没有满足要求的设备')).toBeNull();
    expect(await screen.findByText('最新状态暂时无法确认；下方如有记录，仅供参考。')).toBeTruthy();
  });
});
