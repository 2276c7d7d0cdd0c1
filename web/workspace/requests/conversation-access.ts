// Who may do what with the selected conversation. These flags decide which send road a message
// takes and whether the composer is writable at all.
import type { RemoteTask, NodeQueueEntry, BrainTask } from '../../records/network';
import type { Task } from '../../records/task';
import type { Workflow } from '../../records/workflow';

// The parts of a conversation item these rules read.
export interface ConversationSubject {
  key: string;
  workflow?: Workflow;
  localTask?: Task;
  remote?: RemoteTask;
  brainTask?: BrainTask;
}

export interface Viewer {
  id: string;
  owner: boolean;
}

export const SUPPLEMENT_STATES = new Set(['ready', 'stopped', 'failed', 'review', 'accepted']);
// A message to a task in one of these states stops the running work first.
export const STOP_FIRST_STATES = new Set(['running', 'waiting_approval', 'waiting_input', 'stopping', 'interrupted']);
const LOCAL_TARGET_MODES = new Set(['automatic']);

export function controlsRemoteTask(remote: RemoteTask | undefined, user: Viewer): boolean {
  return Boolean(remote && remote.direction === 'outgoing' && remote.executionSequence > 0 && user.owner);
}

export function isAssignee(task: Task | undefined, user: Viewer): boolean {
  return Boolean(task && task.assigneeID === user.id && !task.collaboration && !task.remoteOrigin);
}

export function maySupplement(task: Task | undefined, user: Viewer): boolean {
  return isAssignee(task, user) && SUPPLEMENT_STATES.has(task!.state);
}

export function supplementStopsFirst(task: Task | undefined, user: Viewer, pendingLocalTaskMessage: boolean): boolean {
  return isAssignee(task, user) && (task!.state !== 'open' || pendingLocalTaskMessage);
}

export function ownsWorkflow(workflow: Workflow | undefined, user: Viewer, localNodeID: string | undefined): boolean {
  if (!workflow || workflow.creatorID !== user.id) return false;
  const target = workflow.target;
  return LOCAL_TARGET_MODES.has(target.mode) || (target.mode !== 'automatic' && target.nodeID === localNodeID);
}

export function isConversationCompleted(subject: ConversationSubject): boolean {
  if (subject.workflow) return subject.workflow.state === 'completed';
  const state = subject.localTask?.state ?? subject.remote?.executionState ?? subject.brainTask?.status;
  return state === 'review' || state === 'accepted' || state === 'completed';
}

export function isConversationRejected(subject: ConversationSubject, queueEntry: NodeQueueEntry | undefined): boolean {
  if (queueEntry && queueEntry.state === 'ended' && queueEntry.endReason?.code === 'rejected') return true;
  const receipt = subject.brainTask?.queueReceipt ?? subject.remote?.queueReceipt;
  if (receipt?.state !== 'rejected') return false;
  const localHasSession = Boolean(subject.localTask?.sessionID);
  const remoteStarted = (subject.remote?.executionSequence ?? 0) > 0;
  return !localHasSession && !remoteStarted;
}

export interface CanWriteInput {
  selectedKey: string | null;
  subject: ConversationSubject | undefined;
  user: Viewer;
  queueEntry: NodeQueueEntry | undefined;
}

export function canWriteConversation({ selectedKey, subject, user, queueEntry }: CanWriteInput): boolean {
  if (selectedKey === null) return true;
  // A key that no item has yet (just created) is awaited: nothing to write to yet.
  if (!subject) return false;
  if (subject.workflow) return subject.workflow.creatorID === user.id;
  const rejected = isConversationRejected(subject, queueEntry);
  if (maySupplement(subject.localTask, user) && !rejected) return true;
  if (isConversationCompleted(subject) || rejected) return false;
  const task = subject.localTask;
  if (task && (task.creatorID === user.id || task.assigneeID === user.id)) return true;
  return controlsRemoteTask(subject.remote, user);
}
