// The status, state texts and small predicates shown for a conversation item. The records behind
// an item are consulted in a fixed order: what the execution itself reports wins over what the
// delivery and the queues say about it.

import { currentLanguage, t } from '../../shell/messages';
import { lookedUpOnRead, taskStateLabel } from './labels';
import type { ConversationItem } from './conversation-items';
import type { QueueReceipt } from '../../records/network';
import { lastAttempt, queuedWorkflowMessages } from './workflow-rules';
import { isWorkflowFinished } from '../../records/workflow';
import { hasOwnKey } from '../../shell/own-key';

export type ConversationStatus = 'attention' | 'active' | 'completed' | 'ended';

/**
 * The one table of Brain statuses, for a Brain task and for each of its executions (which report
 * the same statuses, and may also spell them "pending" and "error").
 */
export const brainTaskStatusLabels = lookedUpOnRead<string>({
  submitting: '正在发送',
  pending: '等待处理',
  queued: '排队中',
  assigned: '已分配',
  running: '执行中',
  waiting: '等待处理',
  review: '已完成',
  completed: '已完成',
  failed: '执行失败',
  error: '执行失败',
});

const has = hasOwnKey;
/** The label of a Brain status, or undefined for a status the page does not know. */
export const brainLabel = (status: string) => (has(brainTaskStatusLabels, status) ? brainTaskStatusLabels[status]! : undefined);

const taskStateClasses: Record<string, ConversationStatus> = {
  open: 'active',
  ready: 'active',
  running: 'active',
  stopping: 'active',
  waiting_approval: 'attention',
  waiting_input: 'attention',
  interrupted: 'attention',
  stopped: 'ended',
  failed: 'ended',
  review: 'completed',
  accepted: 'completed',
};

const brainStatusClasses: Record<string, ConversationStatus> = {
  submitting: 'active',
  queued: 'active',
  assigned: 'active',
  running: 'active',
  waiting: 'attention',
  review: 'completed',
  completed: 'completed',
  failed: 'ended',
};

const taskClass = (state: string | undefined) => (state !== undefined && has(taskStateClasses, state) ? taskStateClasses[state] : undefined);
const brainClass = (status: string | undefined) =>
  status !== undefined && has(brainStatusClasses, status) ? brainStatusClasses[status] : undefined;

const notYetStarted: readonly string[] = ['open', 'ready'];
const remoteNotStarted: readonly string[] = ['not_started', 'open', 'ready'];
const remoteEnded: readonly string[] = ['declined', 'cancelled', 'expired'];
const brainFinished: readonly string[] = ['completed', 'failed'];
const brainReporting: readonly string[] = ['running', 'waiting', 'review'];

/** The local task's state once it has started, else undefined. */
function startedLocalState(item: ConversationItem): string | undefined {
  const state = item.localTask?.state;
  return state !== undefined && !notYetStarted.includes(state) ? state : undefined;
}

/** The remote execution's state once it has started, else undefined. */
function startedRemoteState(item: ConversationItem): string | undefined {
  const state = item.remote?.executionState;
  return state && !remoteNotStarted.includes(state) ? state : undefined;
}

function queueReceipt(item: ConversationItem): QueueReceipt | undefined {
  return item.brainTask?.queueReceipt ?? item.remote?.queueReceipt;
}

function hasQueuedBehindFinishedWorkflow(item: ConversationItem): boolean {
  const workflow = item.workflow!;
  return isWorkflowFinished(workflow) && queuedWorkflowMessages(workflow).length > 0;
}

export function conversationItemStatus(item: ConversationItem): ConversationStatus {
  const workflow = item.workflow;
  if (workflow) {
    if (hasQueuedBehindFinishedWorkflow(item)) return workflow.queuePaused ? 'attention' : 'active';
    if (workflow.state === 'completed') return 'completed';
    if (workflow.state === 'stopped' || workflow.state === 'failed') return 'ended';
    return item.workflowAttention ? 'attention' : 'active';
  }
  const localCls = taskClass(startedLocalState(item));
  if (localCls) return localCls;
  const brainStatus = item.brainTask?.status;
  const brainCls = brainClass(brainStatus);
  if (brainCls === 'completed' || brainCls === 'ended') return brainCls;
  if (item.remote && remoteEnded.includes(item.remote.status)) return 'ended';
  const remoteState = startedRemoteState(item);
  if (remoteState !== undefined && taskClass(remoteState)) return taskClass(remoteState)!;
  if (brainStatus !== undefined && brainReporting.includes(brainStatus) && brainCls) return brainCls;
  const receipt = queueReceipt(item);
  if (receipt?.state === 'rejected') return 'ended';
  if (receipt?.state === 'held') return 'attention';
  return taskClass(item.localTask?.state) ?? brainCls ?? taskClass(item.remote?.executionState) ?? 'active';
}

const workflowStateTexts: Record<string, string> = {
  planning: '分析与规划',
  running: '执行中',
  paused: '已暂停',
  stopping: '正在停止',
  stopped: '已停止',
  completed: '已完成',
  failed: '执行失败',
};

const remoteEndTexts: Record<string, string> = { declined: '未获准执行', cancelled: '已取消', expired: '已过期' };
const remotePendingTexts: Record<string, string> = { pending: '等待接收', accepted: '等待执行', ...remoteEndTexts };
const receiptTexts: Record<string, string> = { rejected: '已拒绝执行', held: '已暂缓', queued: '已入队', admitted: '已获执行槽' };

export function conversationItemStateText(item: ConversationItem): string {
  const workflow = item.workflow;
  if (workflow) {
    if (item.workflowAttention) return t('等待处理');
    if (hasQueuedBehindFinishedWorkflow(item)) return workflow.queuePaused ? t('消息队列已暂停') : t('消息排队中');
    return has(workflowStateTexts, workflow.state) ? t(workflowStateTexts[workflow.state]!) : workflow.state;
  }
  const local = startedLocalState(item);
  if (local !== undefined) return taskStateLabel(local) ?? local;
  const brainStatus = item.brainTask?.status;
  if (brainStatus !== undefined && brainFinished.includes(brainStatus)) return brainLabel(brainStatus)!;
  const remote = item.remote;
  if (remote && remote.status !== 'pending' && remote.status !== 'accepted' && has(remoteEndTexts, remote.status)) {
    return t(remoteEndTexts[remote.status]!);
  }
  const remoteState = startedRemoteState(item);
  if (remoteState !== undefined && taskStateLabel(remoteState)) return taskStateLabel(remoteState)!;
  if (brainStatus !== undefined && brainReporting.includes(brainStatus)) return brainLabel(brainStatus)!;
  const receipt = queueReceipt(item);
  if (receipt && has(receiptTexts, receipt.state)) return t(receiptTexts[receipt.state]!);
  if (item.localTask) return taskStateLabel(item.localTask.state) ?? item.localTask.state;
  if (brainStatus !== undefined && brainLabel(brainStatus)) return brainLabel(brainStatus)!;
  if (remote) {
    if (remote.executionState === 'not_started' || !remote.executionState) {
      if (has(remotePendingTexts, remote.status)) return t(remotePendingTexts[remote.status]!);
    } else if (taskStateLabel(remote.executionState)) {
      return taskStateLabel(remote.executionState)!;
    }
  }
  return t('等待执行');
}

const shortForms: [string, string][] = [
  ['执行失败', '失败'],
  ['执行中断', '已中断'],
  ['分析与规划', '规划中'],
  ['消息队列已暂停', '队列已暂停'],
  ['消息排队中', '排队中'],
  ['已获执行槽', '已获槽位'],
  ['未获准执行', '未获准'],
  ['已拒绝执行', '已拒绝'],
];

// Only English needs these: in Chinese they are already short.
const englishShortForms: [string, string][] = [
  ['待审批', '需审批'],
  ['等待处理', '待处理'],
  ['等待接收', '待接收'],
];

export function conversationItemShortStateText(item: ConversationItem): string {
  const text = conversationItemStateText(item);
  const forms = currentLanguage() === 'en' ? [...shortForms, ...englishShortForms] : shortForms;
  const match = forms.find(([long]) => t(long) === text);
  return match ? t(match[1]) : text;
}

function workflowRunning(item: ConversationItem): boolean {
  const workflow = item.workflow!;
  return [workflow.planner, ...workflow.steps].some((step) => lastAttempt(step)?.phase === 'running');
}

export function isConversationRunning(item: ConversationItem): boolean {
  if (item.workflow) return workflowRunning(item);
  const local = startedLocalState(item);
  if (local !== undefined) return local === 'running';
  const brainStatus = item.brainTask?.status;
  if (brainStatus !== undefined && brainFinished.includes(brainStatus)) return false;
  if (item.remote && item.remote.status !== 'pending' && item.remote.status !== 'accepted') return false;
  const remoteState = startedRemoteState(item);
  if (remoteState !== undefined) return remoteState === 'running';
  return brainStatus === 'running';
}

export function isConversationFailed(item: ConversationItem): boolean {
  const workflow = item.workflow;
  if (workflow) return !item.workflowAttention && workflow.state === 'failed' && queuedWorkflowMessages(workflow).length === 0;
  const local = startedLocalState(item);
  if (local !== undefined) return local === 'failed';
  const brainStatus = item.brainTask?.status;
  if (brainStatus !== undefined && brainFinished.includes(brainStatus)) return brainStatus === 'failed';
  if (item.remote && item.remote.status !== 'pending' && item.remote.status !== 'accepted') return false;
  return item.remote?.executionState === 'failed';
}
