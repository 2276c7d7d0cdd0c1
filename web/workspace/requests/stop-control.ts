// Whether and how the selected conversation can be stopped, and the phase the stop button shows.
import { apiPath } from '../../shell/api-path';
import type { ConversationSubject, Viewer } from './conversation-access';
import { STOP_FIRST_STATES } from './conversation-access';
import { isWorkflowFinished } from '../../records/workflow';

export interface StopControl {
  key: string;
  path: string;
  body: Record<string, unknown>;
  confirming: boolean;
  blocked: boolean;
  unconfirmed: boolean;
}

export type StopRequestPhase = 'sending' | 'confirming' | 'retry';
/** This page's own stop request for the control with `key`; "none" before the first stop. */
export type StopState = { phase: 'none' } | { phase: StopRequestPhase; key: string };
export type StopPhase = 'ready' | 'confirming' | 'waiting' | 'retry';


export function stopControl(subject: ConversationSubject | undefined, user: Viewer): StopControl | null {
  if (!subject) return null;
  const workflow = subject.workflow;
  if (workflow) {
    if (workflow.creatorID !== user.id || isWorkflowFinished(workflow)) return null;
    return {
      key: `workflow:${workflow.id}:${workflow.roundRequestID || workflow.requestID}`,
      path: apiPath`/workflows/${workflow.id}/control`,
      body: { action: 'stop' },
      confirming: workflow.state === 'stopping',
      blocked: false,
      unconfirmed: false,
    };
  }
  const task = subject.localTask;
  if (task) {
    const permitted = user.owner || task.creatorID === user.id || task.assigneeID === user.id;
    if (!task.sessionID || !permitted || !STOP_FIRST_STATES.has(task.state)) return null;
    return {
      key: `task:${task.id}:${task.sessionID}:${task.runAfter}`,
      path: apiPath`/tasks/${task.id}/stop`,
      body: {},
      confirming: task.state === 'stopping',
      blocked: false,
      unconfirmed: task.state === 'interrupted',
    };
  }
  const remote = subject.remote;
  if (remote && !subject.brainTask) {
    const permitted =
      user.owner &&
      remote.direction === 'outgoing' &&
      remote.executionSequence > 0 &&
      (remote.status === 'pending' || remote.status === 'accepted') &&
      remote.executionState !== 'not_started' &&
      STOP_FIRST_STATES.has(remote.executionState);
    if (!permitted) return null;
    return {
      key: `remote:${remote.id}:${remote.executionSequence}`,
      path: apiPath`/network/tasks/${remote.id}/control`,
      body: { expectedExecutionSequence: remote.executionSequence, action: { kind: 'stop' }, confirmed: true },
      confirming: remote.executionState === 'stopping',
      blocked: Boolean(remote.controlPending),
      unconfirmed: remote.executionState === 'interrupted',
    };
  }
  return null;
}

export function stopPhase(control: StopControl | null, state: StopState): StopPhase | null {
  if (!control) return null;
  const own = state.phase !== 'none' && state.key === control.key;
  if (own && state.phase === 'sending') return 'confirming';
  if (control.unconfirmed && !control.confirming && !control.blocked) return 'retry';
  if (control.confirming || (own && state.phase === 'confirming')) return 'confirming';
  if (control.blocked) return 'waiting';
  if (own && state.phase === 'retry') return 'retry';
  return 'ready';
}

export function stopButtonLabel(phase: StopPhase | null): string {
  if (phase === 'waiting') return '等待远端确认';
  if (phase === 'confirming') return '正在确认停止';
  if (phase === 'retry') return '重试停止';
  return '停止';
}

export function stopButtonTitle(phase: StopPhase | null): string {
  if (phase === 'waiting') return '等待远端确认';
  if (phase === 'confirming') return '正在确认停止，草稿会保留。';
  return '停止整个任务，保留当前草稿。';
}

export const STOP_UNCONFIRMED_TEXT = '停止结果尚未确认。草稿已保留，可以重试停止。';
export const STOP_CONFIRMATION_TIMEOUT_MS = 15_000;
