// The control request that the owner of this device sends for a task it handed to another device.
// Each names the execution it was meant for, so a stop or an answer never reaches a newer attempt.
import type { RemoteTask } from '../../records/network';
import { apiPath } from '../../shell/api-path';

export const REMOTE_STOP_LIMIT_MS = 15_000;

export type RemoteControlAction =
  | { kind: 'stop' }
  | { kind: 'supplement'; text: string }
  | { kind: 'permission'; requestID: string; reply: 'once' | 'reject' }
  | { kind: 'question'; requestID: string; answers: string[][] };

export const stopAction = (): RemoteControlAction => ({ kind: 'stop' });
export const supplementAction = (text: string): RemoteControlAction => ({ kind: 'supplement', text });
export const permissionAction = (requestID: string, reply: 'once' | 'reject'): RemoteControlAction => ({ kind: 'permission', requestID, reply });

/** One list per question, in the questions' order, each holding the one answer given. */
export function questionAction(requestID: string, answers: readonly string[]): RemoteControlAction {
  return { kind: 'question', requestID, answers: answers.map((answer) => [answer]) };
}

export interface RemoteControlRequest {
  path: string;
  body: { expectedExecutionSequence: number; action: RemoteControlAction; confirmed: true };
  timeoutMilliseconds?: number;
}

/** Null for a task this device received: only the sending device controls an execution. */
export function remoteControlRequest(task: Pick<RemoteTask, 'id' | 'direction' | 'executionSequence'>, action: RemoteControlAction): RemoteControlRequest | null {
  if (task.direction !== 'outgoing') return null;
  const request: RemoteControlRequest = {
    path: apiPath`/network/tasks/${task.id}/control`,
    body: { expectedExecutionSequence: task.executionSequence, action, confirmed: true },
  };
  if (action.kind === 'stop') request.timeoutMilliseconds = REMOTE_STOP_LIMIT_MS;
  return request;
}

const STOPPABLE_STATES: readonly string[] = ['running', 'waiting_approval', 'waiting_input', 'stopping', 'interrupted'];

export type RemoteStopState = 'none' | 'available' | 'confirming' | 'blocked' | 'unconfirmed';

export function remoteStopState(task: Pick<RemoteTask, 'direction' | 'status' | 'executionSequence' | 'executionState' | 'controlPending'>): RemoteStopState {
  if (task.direction !== 'outgoing' || !(task.status === 'pending' || task.status === 'accepted')) return 'none';
  if (task.executionSequence <= 0 || !STOPPABLE_STATES.includes(task.executionState)) return 'none';
  if (task.executionState === 'stopping') return 'confirming';
  if (task.controlPending) return 'blocked';
  if (task.executionState === 'interrupted') return 'unconfirmed';
  return 'available';
}
