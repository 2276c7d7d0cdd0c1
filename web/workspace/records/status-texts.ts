// Short texts that tell where a piece of work stands: steps and their attempts, queue wait
// reasons, queue receipts, delegated task summaries and Brain executions.

import { t, translateServiceText } from '../../shell/messages';
import { taskStateLabel } from './labels';
import type { ConversationItem } from './conversation-items';
import { brainLabel } from './conversation-status';
import type { QueueReason, QueueReceipt } from '../../records/network';
import { isLiveTaskState } from '../../records/task';
import type { StepAttempt, WorkflowStep } from '../../records/workflow';
import { lastAttempt } from './workflow-rules';
import { ownValue } from '../../shell/own-key';

export type DispatchTone = 'neutral' | 'waiting' | 'working' | 'ended';

export interface DispatchStatus {
  label: string;
  detail: string;
  tone: DispatchTone;
  position: number | null;
  updatedAt: string;
  syncing: boolean;
}

const attemptPhaseTexts: Record<string, string> = {
  intent: '正在投递',
  queued: '已入队',
  waiting: '等待处理',
  unknown: '状态待确认',
  running: '执行中',
  completed: '已完成',
  failed: '执行失败',
  stopped: '已停止',
};

const dispatchPhases: readonly string[] = ['intent', 'queued', 'waiting', 'unknown'];

const stepStateTexts: Record<string, string> = {
  waiting: '等待前置步骤',
  ready: '等待执行条件',
  running: '执行中',
  completed: '已完成',
  failed: '执行失败',
  cancelled: '已取消',
  blocked: '前置步骤未完成',
};

const own = ownValue;

function isEarlierAttempt(step: WorkflowStep, attempt: StepAttempt | undefined): attempt is StepAttempt {
  if (!attempt) return false;
  const last = lastAttempt(step);
  return last !== attempt && last?.number !== attempt.number;
}

const handedOff = (attempt: StepAttempt) => attempt.phase === 'completed' && attempt.outcome?.kind === 'handoff';

export function stepStatusText(step: WorkflowStep, attempt?: StepAttempt): string {
  if (isEarlierAttempt(step, attempt)) {
    if (handedOff(attempt)) return t('已转交');
    const text = own(attemptPhaseTexts, attempt.phase);
    return text ? t(text) : '';
  }
  const current = attempt ?? lastAttempt(step);
  if (current && dispatchPhases.includes(current.phase)) return t(attemptPhaseTexts[current.phase]!);
  const text = own(stepStateTexts, step.state);
  return text ? t(text) : '';
}

export function roleStepStatusText(role: string, step: WorkflowStep, attempt?: StepAttempt): string {
  const current = attempt ?? lastAttempt(step);
  if (role !== 'planner' || (current && dispatchPhases.includes(current.phase))) return stepStatusText(step, attempt);
  if (isEarlierAttempt(step, attempt)) {
    if (attempt.phase === 'stopped') return t('规划已停止');
    if (attempt.phase === 'failed') return t('规划失败');
    if (attempt.phase === 'completed') return handedOff(attempt) ? t('规划转交') : t('规划已完成');
    return t('正在分析与规划');
  }
  if (step.state === 'cancelled' || current?.phase === 'stopped') return t('规划已停止');
  if (step.state === 'failed' || current?.phase === 'failed') return t('规划失败');
  if (step.state === 'completed' && current?.phase === 'completed') return t('规划已完成');
  if (step.state === 'running') return t('正在分析与规划');
  return t('等待规划条件');
}

const queueReasonTexts: Record<string, string> = {
  queue: '等待前面的工作完成',
  slot: '等待执行槽位',
  queue_paused: 'Node 队列已暂停后续启动',
  execution_paused: 'Node 已暂停执行',
  model_unavailable: '等待可用模型',
  project_unavailable: '等待可用工作文件夹',
  hardware_unavailable: '等待符合要求的硬件',
  engine_unavailable: '等待执行引擎就绪',
  peer_unavailable: '等待原 Node 连接恢复',
  acceptance_pending: '正在确认收件',
  attachments_pending: '等待附件完整接收并校验',
  held: '此项工作已暂缓',
  state_unknown: '执行结果待确认，执行槽继续保留',
  rejected: 'Node 已拒绝执行',
  cancelled: '发起方已取消',
  expired: '投递已过期',
  trust_revoked: '配对信任已撤销',
  completed: '执行已完成',
  stopped: '执行已停止',
  failed: '执行失败',
};

export function queueReasonText(reason: string | QueueReason | null | undefined): string {
  if (reason === null || reason === undefined || reason === '') return '';
  if (typeof reason === 'string') {
    const text = own(queueReasonTexts, reason);
    return text ? t(text) : translateServiceText(reason);
  }
  if (reason.message) return reason.code === 'rejected' ? reason.message : translateServiceText(reason.message);
  const text = own(queueReasonTexts, reason.code);
  return text ? t(text) : '';
}

const receiptLabels: Record<string, string> = {
  queued: '目标 Node 已入队',
  held: '目标 Node 已暂缓',
  admitted: '已获执行槽',
  rejected: '目标 Node 已拒绝执行',
};

const receiptFallbackDetails: Record<string, string> = {
  held: '等待执行 Node 恢复此项工作',
  admitted: '执行条件由目标 Node 再次核对，状态以实际执行记录为准',
  rejected: '原会话保留拒绝原因',
};

/** A usable queue position: the service counts from 1, so 0 means it gave none. */
function queuePosition(position: number | null | undefined): number | null {
  return typeof position === 'number' && Number.isFinite(position) && position >= 1 ? position : null;
}

function rejectionText(reason: QueueReceipt['reason']): string {
  if (typeof reason === 'string') return reason;
  if (reason && typeof reason === 'object') return reason.message || queueReasonText({ code: reason.code });
  return '';
}

export function queueReceiptStatus(receipt: QueueReceipt): DispatchStatus {
  const rejected = receipt.state === 'rejected';
  const reason = rejected ? rejectionText(receipt.reason) : queueReasonText(receipt.reason);
  const label = own(receiptLabels, receipt.state);
  let detail: string;
  let position: number | null = null;
  if (receipt.state === 'queued') {
    position = queuePosition(receipt.position);
    const place = position === null ? t('当前排位未提供') : t('当前候选第 {{value1}} 位', { value1: position });
    detail = [place, reason].filter((part) => part !== '').join(' · ');
  } else {
    const fallback = own(receiptFallbackDetails, receipt.state);
    detail = reason || (fallback ? t(fallback) : '');
  }
  return {
    label: label ? t(label) : '',
    detail,
    position,
    updatedAt: receipt.updatedAt,
    syncing: false,
    tone: rejected ? 'ended' : receipt.state === 'admitted' ? 'working' : 'waiting',
  };
}

const executionConfirmedDetails: readonly string[] = ['已收到实际执行状态。', '原 Brain 已收到实际执行状态。'];

function itemExecutionState(item: ConversationItem): string | undefined {
  if (item.localTask) return item.localTask.state;
  if (item.remote && item.remote.executionState !== 'not_started') return item.remote.executionState;
  return item.brainTask?.status;
}

/** Whether a dispatch status only repeats the live state that the conversation already shows. */
export function isRedundantDispatchStatus(item: ConversationItem, status: DispatchStatus | null | undefined): boolean {
  if (!status || status.syncing || status.tone !== 'working') return false;
  const task = item.localTask;
  if (
    task &&
    isLiveTaskState(task.state) &&
    status.label === taskStateLabel(task.state) &&
    !task.remoteOrigin &&
    !task.collaboration &&
    !item.remote &&
    !item.brainTask
  ) {
    return true;
  }
  return (
    itemExecutionState(item) === 'running' &&
    status.label === taskStateLabel('running') &&
    executionConfirmedDetails.some((detail) => status.detail === t(detail))
  );
}

const engineRunningNote = 'OpenCode is running the task.';

export function taskSummaryText(summary: string | null | undefined, state: string): string {
  const text = summary ?? '';
  if (state === 'review' || state === 'accepted' || state === 'completed') return text;
  const translated = translateServiceText(text);
  if (state === 'running' && translateServiceText(text.trim()) === translateServiceText(engineRunningNote)) return '';
  return translated;
}

/** What a conversation without a local task shows of its execution: the Brain's or the remote task's summary. */
export function conversationSummaryText(item: ConversationItem): string {
  if (item.localTask) return '';
  if (item.brainTask) return taskSummaryText(item.brainTask.executionSummary, item.brainTask.status);
  if (item.remote) return taskSummaryText(item.remote.executionSummary, item.remote.executionState);
  return '';
}

/** A Brain execution's status as its row shows it; an unknown status is shown as it came. */
export function brainExecutionStatusText(status: string): string {
  return brainLabel(status) ?? status;
}
