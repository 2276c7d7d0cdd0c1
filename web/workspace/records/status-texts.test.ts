import { afterEach, describe, expect, it } from 'vitest';

import { i18n } from '../../shell/messages';
import {
  brainExecutionStatusText,
  isRedundantDispatchStatus,
  queueReasonText,
  queueReceiptStatus,
  roleStepStatusText,
  stepStatusText,
  taskSummaryText,
  type DispatchStatus,
} from './status-texts';
import { item, localItem, remoteTask, stepWith } from './test-support/records';

afterEach(async () => {
  await i18n.changeLanguage('zh-CN');
});

describe('step status texts', () => {
  const handedOver = stepWith('s', [{ phase: 'failed' }, { phase: 'completed', outcome: { kind: 'handoff' } }, { phase: 'running' }], {
    state: 'running',
  });

  it('reads a handed-off earlier attempt as handed over and the step by its own state', () => {
    expect(handedOver.attempts.map((each) => stepStatusText(handedOver, each))).toEqual(['执行失败', '已转交', '执行中']);
    expect(stepStatusText(handedOver)).toBe('执行中');
  });

  it.each([
    ['intent', '正在投递'],
    ['queued', '已入队'],
    ['waiting', '等待处理'],
    ['unknown', '状态待确认'],
  ])('shows the dispatch of a last attempt in phase %s before the step state', (phase, text) => {
    expect(stepStatusText(stepWith('s', [{ phase }], { state: 'running' }))).toBe(text);
  });

  it('follows the step state once the last attempt has left dispatch', () => {
    expect(stepStatusText(stepWith('s', [{ phase: 'completed' }], { state: 'running' }))).toBe('执行中');
    expect(stepStatusText(stepWith('s', [{ phase: 'failed' }], { state: 'blocked' }))).toBe('前置步骤未完成');
  });

  it.each([
    ['waiting', '等待前置步骤'],
    ['ready', '等待执行条件'],
    ['cancelled', '已取消'],
    ['blocked', '前置步骤未完成'],
    ['archived', ''],
  ])('reads a step without attempts in the state %s', (state, text) => {
    expect(stepStatusText(stepWith('s', [], { state }))).toBe(text);
  });

  it.each([
    ['a last attempt still queued', stepWith('planner', [{ phase: 'queued' }], { state: 'running' }), undefined, '已入队'],
    ['a running plan', stepWith('planner', [{ phase: 'running' }], { state: 'running' }), undefined, '正在分析与规划'],
    ['a cancelled plan', stepWith('planner', [{ phase: 'running' }], { state: 'cancelled' }), undefined, '规划已停止'],
    ['a failed attempt', stepWith('planner', [{ phase: 'failed' }], { state: 'running' }), undefined, '规划失败'],
    ['a completed plan', stepWith('planner', [{ phase: 'completed' }], { state: 'completed' }), undefined, '规划已完成'],
    ['a plan not yet started', stepWith('planner', [], { state: 'waiting' }), undefined, '等待规划条件'],
    ['an earlier handoff', stepWith('planner', [{ outcome: { kind: 'handoff' } }, { phase: 'running' }], { state: 'running' }), 0, '规划转交'],
    ['an earlier completion', stepWith('planner', [{}, { phase: 'running' }], { state: 'running' }), 0, '规划已完成'],
    ['an earlier stop', stepWith('planner', [{ phase: 'stopped' }, { phase: 'running' }]), 0, '规划已停止'],
    ['an earlier attempt still waiting', stepWith('planner', [{ phase: 'waiting' }, { phase: 'running' }]), 0, '等待处理'],
  ])('gives the planner its own text for %s', (_name, planner, index, text) => {
    const chosen = index === undefined ? undefined : planner.attempts[index];
    expect(roleStepStatusText('planner', planner, chosen)).toBe(text);
  });

  it('uses the plain step text for executors', () => {
    expect(roleStepStatusText('executor', stepWith('s', [{ phase: 'completed' }], { state: 'completed' }))).toBe('已完成');
  });
});

describe('queue reason texts', () => {
  it.each([
    ['nothing', null, ''],
    ['a known code', 'slot', '等待执行槽位'],
    ['a coded reason without message', { code: 'slot' }, '等待执行槽位'],
    ['an unknown coded reason without message', { code: 'mystery' }, ''],
    ['a rejection in the device own words', { code: 'rejected', message: 'Disk full' }, 'Disk full'],
    ['an unknown code, as a service text', 'Please sign in', '请登录'],
    ['an inherited name', 'toString', 'toString'],
  ])('reads %s', (_name, reason, text) => {
    expect(queueReasonText(reason)).toBe(text);
  });

  it('translates service messages but never a rejection', async () => {
    await i18n.changeLanguage('en');
    expect(queueReasonText({ code: 'held', message: '请登录' })).toBe('Please sign in');
    expect(queueReasonText({ code: 'rejected', message: '请登录' })).toBe('请登录');
  });
});

describe('queue receipt status', () => {
  const receipt = (state: string, extra: object = {}) => ({ state, position: null, updatedAt: 'T', ...extra });

  it.each([
    ['at position 0', receipt('queued', { position: 0 }), '当前排位未提供', null],
    ['without position', receipt('queued'), '当前排位未提供', null],
    ['at position 3 with a reason', receipt('queued', { position: 3, reason: 'slot' }), '当前候选第 3 位 · 等待执行槽位', 3],
  ])('reads a queued receipt %s', (_name, queued, detail, position) => {
    expect(queueReceiptStatus(queued)).toEqual({
      label: '目标 Node 已入队',
      detail,
      position,
      updatedAt: 'T',
      syncing: false,
      tone: 'waiting',
    });
  });

  it.each([
    [receipt('held'), '目标 Node 已暂缓', '等待执行 Node 恢复此项工作', 'waiting'],
    [receipt('held', { reason: 'model_unavailable' }), '目标 Node 已暂缓', '等待可用模型', 'waiting'],
    [receipt('admitted'), '已获执行槽', '执行条件由目标 Node 再次核对，状态以实际执行记录为准', 'working'],
    [receipt('rejected'), '目标 Node 已拒绝执行', '原会话保留拒绝原因', 'ended'],
    [receipt('rejected', { reason: 'slot' }), '目标 Node 已拒绝执行', 'slot', 'ended'],
  ])('reads %j', (given, label, detail, tone) => {
    expect(queueReceiptStatus(given)).toMatchObject({ label, detail, tone, position: null });
  });
});

describe('redundant dispatch status', () => {
  const working = (label: string, detail = ''): DispatchStatus => ({
    label,
    detail,
    tone: 'working',
    position: null,
    updatedAt: 'T',
    syncing: false,
  });

  it.each([
    ['a running local task showing its own label', localItem({ state: 'running' }), working('执行中'), true],
    ['a task waiting for approval showing its label', localItem({ state: 'waiting_approval' }), working('待审批'), true],
    ['a task from another device', localItem({ state: 'running', remoteOrigin: { ownerNodeID: 'x', remoteTaskID: 'y' } }), working('执行中'), false],
    ['another label', localItem({ state: 'running' }), working('已获执行槽'), false],
    ['a syncing status', localItem({ state: 'running' }), { ...working('执行中'), syncing: true }, false],
    ['a waiting tone', localItem({ state: 'running' }), { ...working('执行中'), tone: 'waiting' as const }, false],
    ['a remote execution confirmed running', item({ remote: remoteTask({ executionState: 'running' }) }), working('执行中', '已收到实际执行状态。'), true],
    ['a remote execution with another detail', item({ remote: remoteTask({ executionState: 'running' }) }), working('执行中', 'x'), false],
    ['no status', localItem({ state: 'running' }), null, false],
  ])('%s: %s', (_name, conversation, status, expected) => {
    expect(isRedundantDispatchStatus(conversation, status)).toBe(expected);
  });
});

describe('summary and Brain execution texts', () => {
  it.each([
    ['the engine running note while running', 'OpenCode is running the task.', 'running', ''],
    ['the note with spaces while running', '  OpenCode is running the task. ', 'running', ''],
    ['a service text while running', '请登录', 'running', '请登录'],
    ['a summary under review', 'OpenCode is running the task.', 'review', 'OpenCode is running the task.'],
    ['no summary', undefined, 'completed', ''],
  ])('gives %s', (_name, summary, state, text) => {
    expect(taskSummaryText(summary, state)).toBe(text);
  });

  it('translates a summary except once the work is accepted', async () => {
    await i18n.changeLanguage('en');
    expect(taskSummaryText('请登录', 'failed')).toBe('Please sign in');
    expect(taskSummaryText('请登录', 'accepted')).toBe('请登录');
  });

  it.each([
    ['pending', '等待处理'],
    ['error', '执行失败'],
    ['review', '已完成'],
    ['mystery', 'mystery'],
  ])('reads the Brain execution status %s', (status, text) => {
    expect(brainExecutionStatusText(status)).toBe(text);
  });
});
