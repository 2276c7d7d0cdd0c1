// What the composer says and allows for the selected conversation: the placeholder, the hint under
// it, the usage line and the send button's state. Texts are source texts; the form translates them.
import type { ConversationSubject } from '../requests/conversation-access';
import { STOP_FIRST_STATES, isConversationCompleted } from '../requests/conversation-access';
import type { StopPhase } from '../requests/stop-control';
import type { DraftLength } from '../drafts/draft-edits';
import { isLiveTaskState } from '../../records/task';
import { isWorkflowFinished } from '../../records/workflow';

const REMOTE_NOT_STARTED = new Set(['not_started', 'open', 'ready']);

export function waitsForRemoteTarget(subject: ConversationSubject | undefined): boolean {
  const remote = subject?.remote;
  return Boolean(
    remote &&
      !subject!.workflow &&
      !subject!.localTask &&
      remote.direction === 'outgoing' &&
      (remote.status === 'pending' || remote.status === 'accepted') &&
      REMOTE_NOT_STARTED.has(remote.executionState),
  );
}

export interface PlaceholderInput {
  subject: ConversationSubject | undefined;
  selected: boolean;
  canWrite: boolean;
  rejected: boolean;
}

export function composerPlaceholder({ subject, selected, canWrite, rejected }: PlaceholderInput): string {
  if (rejected) return '此项工作已被拒绝，请新建会话提交新的工作';
  if (waitsForRemoteTarget(subject)) return '等待目标 Node 准备执行会话，开始后可补充要求';
  if (subject?.workflow) {
    return isWorkflowFinished(subject.workflow) ? '继续对话，补充你的要求…' : '继续提出要求，当前轮结束后依次执行…';
  }
  if (subject && isConversationCompleted(subject) && !canWrite) return '会话已完成，点击「新会话」开始新的工作';
  if (canWrite && selected) return '继续对话，补充你的要求…';
  if (canWrite && !selected) return '描述你想完成的事，可用 @ 引用设备/文件、# 引用记忆/Skill…';
  return '当前只能查看此会话的执行状态';
}

export function messageStopsRunningWork(subject: ConversationSubject | undefined, signedAsLocalTaskMessage: boolean): boolean {
  if (!subject || subject.workflow || signedAsLocalTaskMessage) return false;
  if (subject.localTask) return STOP_FIRST_STATES.has(subject.localTask.state);
  const remote = subject.remote;
  return Boolean(remote && !REMOTE_NOT_STARTED.has(remote.executionState) && isLiveTaskState(remote.executionState));
}

export function sendKeyHint(mode: 'enter' | 'ctrl-enter', shortcutEnter: string): { text: string; values?: Record<string, string> } {
  return mode === 'ctrl-enter'
    ? { text: '{{shortcut}} 发送 · Enter 换行', values: { shortcut: shortcutEnter } }
    : { text: 'Enter 发送 · Shift + Enter 换行' };
}

export interface HintInput {
  subject: ConversationSubject | undefined;
  canWrite: boolean;
  stopPhase: StopPhase | null;
  signedAsLocalTaskMessage: boolean;
}

/** What the hint under the composer says; "caution" marks a send that changes running work. */
export type ComposerHintKind = 'status' | 'caution';
export interface ComposerHint {
  kind: ComposerHintKind;
  text: string;
}

// null means the send-key hint.
export function composerHint({ subject, canWrite, stopPhase, signedAsLocalTaskMessage }: HintInput): ComposerHint | null {
  if (stopPhase === 'confirming') return { kind: 'status', text: '正在确认停止，草稿会保留。' };
  if (waitsForRemoteTarget(subject)) return { kind: 'status', text: '当前可查看投递与排队状态；目标准备执行会话后可补充要求。' };
  if (subject && !canWrite && !isConversationCompleted(subject)) {
    return { kind: 'status', text: '执行状态由归属节点同步；当前节点没有可用的继续操作权限。' };
  }
  if (messageStopsRunningWork(subject, signedAsLocalTaskMessage)) {
    return { kind: 'caution', text: '发送补充要求会先停止当前执行，再继续同一会话。' };
  }
  return null;
}

export type UsageTone = 'exceeded' | 'near-limit' | 'composer-accessible-note';

export function usageLine(length: DraftLength): { tone: UsageTone; warning: string } {
  if (length.overLimit) return { tone: 'exceeded', warning: '内容超出当前上限，请缩短后再发送。' };
  if (length.remaining === 0) return { tone: 'near-limit', warning: '已达到输入上限。' };
  if (length.nearLimit) return { tone: 'near-limit', warning: '接近输入上限。' };
  return { tone: 'composer-accessible-note', warning: '' };
}

export interface SendButtonInput {
  busy: boolean;
  stopPhase: StopPhase | null;
  textBlank: boolean;
  overLimit: boolean;
  // A new or workflow conversation with an attachment not complete or being removed.
  attachmentsPending: boolean;
  canWrite: boolean;
  remoteControlPending: boolean;
  stopShown: boolean;
}

export function sendButtonShown(input: Pick<SendButtonInput, 'stopShown' | 'textBlank'>): boolean {
  return !(input.stopShown && input.textBlank);
}

export function sendButtonDisabled(input: SendButtonInput): boolean {
  return (
    input.busy ||
    input.stopPhase === 'confirming' ||
    input.stopPhase === 'waiting' ||
    input.textBlank ||
    input.overLimit ||
    input.attachmentsPending ||
    !input.canWrite ||
    input.remoteControlPending
  );
}
