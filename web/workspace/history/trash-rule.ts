// Whether a conversation may go to the recycle bin: only once nothing of it runs, waits or is still
// being delivered anywhere, so that moving it never strands work on this or another device.
import type { Bootstrap } from '../../records/bootstrap';
import type { NodeQueueEntry, RemoteTask } from '../../records/network';
import type { Task } from '../../records/task';
import { finishedWorkflowStates } from '../../records/workflow';
import type { ConversationItem } from '../records/conversation-items';
import { queuedWorkflowMessages, workflowStepsAllRounds } from '../records/workflow-rules';

const settledLocalStates: readonly string[] = ['open', 'ready', 'accepted', 'failed', 'stopped'];
const settledRemoteExecutions: readonly string[] = ['accepted', 'failed', 'stopped'];
const settledBrainStates: readonly string[] = ['completed', 'failed'];

function relatedRemoteIDs(item: ConversationItem): Set<string> {
  const ids = new Set(item.attempts.map((remote) => remote.id));
  if (item.remote) ids.add(item.remote.id);
  for (const execution of item.brainTask?.executions ?? []) ids.add(execution.executionID);
  if (item.brainTask?.executionID) ids.add(item.brainTask.executionID);
  for (const step of item.workflow ? workflowStepsAllRounds(item.workflow) : []) {
    for (const attempt of step.attempts) if (attempt.kind === 'remote') ids.add(attempt.executionID);
  }
  return ids;
}

/** The tasks by the ids a conversation reaches them through, built once per task list. */
interface TaskIndex {
  byID: ReadonlyMap<string, readonly Task[]>;
  byRemoteOrigin: ReadonlyMap<string, readonly Task[]>;
  byWorkflow: ReadonlyMap<string, readonly Task[]>;
}

function add(map: Map<string, Task[]>, key: string | undefined, task: Task): void {
  if (key === undefined) return;
  const tasks = map.get(key);
  if (tasks) tasks.push(task);
  else map.set(key, [task]);
}

// Every drawn row asks about its conversation; with thousands of tasks, a walk over all of them
// for each row would make each row cost as much as the whole list.
const indexes = new WeakMap<readonly Task[], TaskIndex>();

function taskIndex(tasks: readonly Task[]): TaskIndex {
  let index = indexes.get(tasks);
  if (index) return index;
  const byID = new Map<string, Task[]>();
  const byRemoteOrigin = new Map<string, Task[]>();
  const byWorkflow = new Map<string, Task[]>();
  for (const task of tasks) {
    add(byID, task.id, task);
    add(byRemoteOrigin, task.remoteOrigin?.remoteTaskID, task);
    add(byWorkflow, task.collaboration?.workflowID, task);
  }
  index = { byID, byRemoteOrigin, byWorkflow };
  indexes.set(tasks, index);
  return index;
}

function relatedLocalIDs(item: ConversationItem, index: TaskIndex, remotes: readonly RemoteTask[]): Set<string> {
  const ids = new Set<string>();
  if (item.localTask) ids.add(item.localTask.id);
  for (const step of item.workflow ? workflowStepsAllRounds(item.workflow) : []) {
    for (const attempt of step.attempts) if (attempt.kind === 'local') ids.add(attempt.executionID);
  }
  for (const remote of remotes) {
    if (remote.localTaskID) ids.add(remote.localTaskID);
    for (const task of index.byRemoteOrigin.get(remote.id) ?? []) ids.add(task.id);
  }
  if (item.workflow) for (const task of index.byWorkflow.get(item.workflow.id) ?? []) ids.add(task.id);
  return ids;
}

function remoteSettled(remote: RemoteTask): boolean {
  if (remote.controlPending || remote.deliveryPending || remote.status === 'pending') return false;
  return remote.status !== 'accepted' || settledRemoteExecutions.includes(remote.executionState);
}

export function canMoveToTrash(
  item: ConversationItem,
  data: Pick<Bootstrap, 'tasks' | 'network'>,
  queueEntries: readonly NodeQueueEntry[],
): boolean {
  const workflow = item.workflow;
  if (workflow) {
    if (queuedWorkflowMessages(workflow).length > 0) return false;
    if (!finishedWorkflowStates.includes(workflow.state)) return false;
    const attempts = workflowStepsAllRounds(workflow).flatMap((step) => step.attempts);
    if (attempts.some((attempt) => !finishedWorkflowStates.includes(attempt.phase))) return false;
  }
  const brain = item.brainTask;
  if (brain && (brain.deliveryPending || !settledBrainStates.includes(brain.status))) return false;

  const remoteIDs = relatedRemoteIDs(item);
  const remotes = (data.network.remoteTasks ?? []).filter((remote) => remoteIDs.has(remote.id));
  if (remotes.some((remote) => !remoteSettled(remote))) return false;

  const index = taskIndex(data.tasks);
  const localIDs = relatedLocalIDs(item, index, remotes);
  for (const id of localIDs) {
    if ((index.byID.get(id) ?? []).some((task) => !settledLocalStates.includes(task.state))) return false;
  }
  if (item.localTask && !settledLocalStates.includes(item.localTask.state)) return false;

  return !queueEntries.some((entry) => {
    if (entry.state === 'ended') return false;
    if (entry.localTaskID && localIDs.has(entry.localTaskID)) return true;
    return entry.source.kind === 'local' ? localIDs.has(entry.source.taskID) : remoteIDs.has(entry.source.remoteTaskID);
  });
}
