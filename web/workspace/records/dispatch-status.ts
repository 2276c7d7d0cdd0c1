// What a conversation that is not a workflow shows above its transcript while it passes through
// dispatch: this device's queue, the delivery to the target device, the target's queue receipt,
// a Brain's assignment. The first rule that applies gives the status.

import { t, translateServiceText } from '../../shell/messages';
import { taskStateLabel } from './labels';
import type { ConversationItem } from './conversation-items';
import type { NodeQueueEntry, QueueReceipt, RemoteTask } from '../../records/network';
import { queueReasonText, queueReceiptStatus, taskSummaryText, type DispatchStatus } from './status-texts';
import { hasOwnKey } from '../../shell/own-key';

export interface DispatchContext {
  /** This device's node-queue entry of the conversation. */
  queueEntry?: NodeQueueEntry | null;
  /** The event stream is connected and, for a task sent to another device, that device is reachable. */
  connected: boolean;
  /** False when the last reading of the node queue failed. */
  queueConfirmed: boolean;
}

const endedExecutionStates: readonly string[] = ['accepted', 'stopped', 'failed'];
const locallyFinishedCodes: readonly string[] = ['completed', 'stopped', 'failed'];

const remoteEndLabels: Record<string, string> = {
  cancelled: '投递已取消',
  expired: '投递已过期',
  declined: 'Node 未接受执行',
};

const workingDetails: Record<string, string> = {
  interrupted: '结果待确认，执行槽继续保留，不自动重新执行。',
  review: '执行已完成。旧版执行节点仍可能保留槽位，请更新该节点。',
};

const brainWorkingLabels: Record<string, string> = { running: '执行中', waiting: '等待处理', review: '已完成' };
const entryReceiptStates: Record<string, QueueReceipt['state']> = { waiting: 'queued', held: 'held' };
const entryLabels: Record<string, string> = { queued: '本机已入队', held: '本机已暂缓', admitted: '已获执行槽' };

const has = hasOwnKey;

function status(label: string, detail: string, tone: DispatchStatus['tone'], updatedAt: string, syncing = false): DispatchStatus {
  return { label, detail, tone, position: null, updatedAt, syncing };
}

function remoteDelivered(remote: RemoteTask): boolean {
  return (
    Boolean(remote.deliveredAt) ||
    remote.transmissionState === 'delivered' ||
    remote.status === 'accepted' ||
    (remote.executionSequence ?? 0) > 0
  );
}

function rejectedReasonAsGiven(receipt: QueueReceipt): string {
  const reason = receipt.reason;
  if (typeof reason === 'string') return reason;
  return reason ? reason.message || queueReasonText({ code: reason.code }) : '';
}

/** The status while the work waits or runs, once no ending applies; null when nothing is known. */
function pendingStatus(
  item: ConversationItem,
  executionState: string | undefined,
  receipt: QueueReceipt | undefined,
  entry: NodeQueueEntry | null | undefined,
  updatedAt: string,
): { status: DispatchStatus; final: boolean } | null {
  if (executionState !== undefined && executionState !== 'open' && executionState !== 'ready') {
    const detail = has(workingDetails, executionState) ? workingDetails[executionState]! : '已收到实际执行状态。';
    return { status: status(taskStateLabel(executionState) ?? executionState, t(detail), 'working', updatedAt), final: false };
  }
  const brain = item.brainTask;
  if (brain && has(brainWorkingLabels, brain.status)) {
    const detail = taskSummaryText(brain.executionSummary, brain.status) || t('原 Brain 已收到实际执行状态。');
    return { status: status(t(brainWorkingLabels[brain.status]!), detail, 'working', updatedAt), final: false };
  }
  // The rejecting device's own words stay as they are, whatever the connection says.
  if (receipt?.state === 'rejected') return { status: queueReceiptStatus(receipt), final: true };
  if (entry) {
    const state = has(entryReceiptStates, entry.state) ? entryReceiptStates[entry.state]! : 'admitted';
    const fromEntry = queueReceiptStatus({
      state,
      position: entry.position,
      reason: entry.blockReason ?? null,
      updatedAt: entry.updatedAt,
    });
    return { status: { ...fromEntry, label: t(entryLabels[state]!) }, final: false };
  }
  if (receipt) return { status: queueReceiptStatus(receipt), final: false };
  const remote = item.remote;
  if (remote) {
    if (remoteDelivered(remote)) {
      return { status: status(t('对端已接收'), t('对端未提供队列信息，当前排位未知。'), 'waiting', updatedAt), final: false };
    }
    if (remote.transmissionState === 'transmission_unknown' || remote.deliveryError) {
      const detail = remote.deliveryError ? translateServiceText(remote.deliveryError) : t('正在核对原投递，不会改派到其他 Node。');
      return { status: status(t('投递状态待确认'), detail, 'neutral', updatedAt, true), final: false };
    }
    if (remote.transmissionState === 'sending' || remote.deliveryPending) {
      return { status: status(t('正在发送'), t('本机已保存投递，等待目标 Node 确认。'), 'neutral', updatedAt), final: false };
    }
    return { status: status(t('本机已保存'), t('尚未收到目标 Node 的收件确认。'), 'neutral', updatedAt), final: false };
  }
  if (brain) {
    const label = brain.status === 'submitting' ? t('正在发送到 Brain') : t('原 Brain 已接收');
    const detail = brain.deliveryError
      ? translateServiceText(brain.deliveryError)
      : brain.status === 'queued'
        ? t('等待原 Brain 分配合法 Worker；尚未进入某个 Node 的执行队列。')
        : t('等待执行 Node 的队列回执，当前排位未知。');
    return { status: status(label, detail, 'waiting', updatedAt), final: false };
  }
  return null;
}

export function conversationDispatchStatus(item: ConversationItem, context: DispatchContext): DispatchStatus | null {
  const { queueEntry: entry, connected, queueConfirmed } = context;
  const local = item.localTask;
  const remote = item.remote;
  const brain = item.brainTask;
  const executionState =
    local?.state ?? (remote && remote.executionState !== 'not_started' ? remote.executionState : undefined);
  const started = local !== undefined && local.state !== 'open' && local.state !== 'ready';
  const receipt = brain?.queueReceipt ?? remote?.queueReceipt;
  const updatedAt = remote?.updatedAt ?? brain?.updatedAt ?? item.updatedAt;

  if (entry?.state === 'ended' && entry.endReason?.code === 'rejected' && !local?.sessionID) {
    return status(t('本机已拒绝执行'), queueReasonText(entry.endReason), 'ended', updatedAt);
  }
  if (!started && brain && (brain.status === 'completed' || brain.status === 'failed')) {
    const detail = taskSummaryText(brain.executionSummary, brain.status) || t('原 Brain 保留任务与执行历史。');
    return status(brain.status === 'completed' ? t('已完成') : t('执行失败'), detail, 'ended', updatedAt);
  }
  if (!started && remote && has(remoteEndLabels, remote.status)) {
    const detail =
      taskSummaryText(remote.executionSummary, remote.executionState) ||
      (receipt?.state === 'rejected' ? rejectedReasonAsGiven(receipt) : queueReasonText(receipt?.reason));
    return status(t(remoteEndLabels[remote.status]!), detail, 'ended', updatedAt);
  }
  if (executionState !== undefined && endedExecutionStates.includes(executionState)) {
    return status(taskStateLabel(executionState)!, t('保留原执行记录与结果。'), 'ended', updatedAt);
  }
  if (entry?.state === 'ended') {
    const plainLocal = started && !local.remoteOrigin && !local.collaboration && !remote && !brain;
    if (!(plainLocal && locallyFinishedCodes.includes(entry.endReason?.code ?? ''))) {
      return status(queueReasonText(entry.endReason) || t('本机队列项已结束'), t('原任务和执行记录继续保留。'), 'ended', updatedAt);
    }
  }

  const pending = pendingStatus(item, executionState, receipt, entry, updatedAt);
  if (!pending) return null;
  if (pending.final || (connected && !(entry && !queueConfirmed))) return pending.status;
  const { label, detail } = pending.status;
  return {
    label: t('正在确认状态'),
    detail: t('上次确认：{{value1}}{{value2}}', { value1: label, value2: detail ? ` · ${detail}` : '' }),
    position: null,
    updatedAt: pending.status.updatedAt,
    syncing: true,
    tone: 'neutral',
  };
}
