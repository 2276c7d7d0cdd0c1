// The workspace lists conversations, not records: one conversation can be a workflow, a local
// task, a task sent to or received from another device, or a task that went through a Brain, with
// several records behind it. This turns the snapshot into that list.

import type { Bootstrap } from '../../records/bootstrap';
import { conversationKey } from '../../records/identifiers';
import type { BrainTask, RemoteTask } from '../../records/network';
import type { Task } from '../../records/task';
import type { Workflow } from '../../records/workflow';
import { lastAttempt, workflowStepsAllRounds } from './workflow-rules';
import { ownValue } from '../../shell/own-key';
import { byText } from '../../shell/text-order';

export interface ConversationItem {
  key: string;
  title: string;
  description: string;
  createdAt: string;
  updatedAt: string;
  sourceNodeID: string | null;
  incoming: boolean;
  workflow?: Workflow;
  workflowAttention?: boolean;
  brainTask?: BrainTask;
  remote?: RemoteTask;
  localTask?: Task;
  attempts: RemoteTask[];
  pinned?: boolean;
}

const waitingForUser: readonly string[] = ['waiting_approval', 'waiting_input'];

function workflowExecutionIDs(workflow: Workflow): Set<string> {
  const ids = new Set<string>();
  for (const step of workflowStepsAllRounds(workflow)) {
    for (const attempt of step.attempts) ids.add(attempt.executionID);
  }
  return ids;
}

function needsAttention(
  workflow: Workflow,
  tasksByID: Map<string, Task>,
  remoteByID: Map<string, RemoteTask>,
): boolean {
  if (workflow.pendingConfirmation) return true;
  return [workflow.planner, ...workflow.steps].some((step) => {
    if (step.state !== 'running') return false;
    const attempt = lastAttempt(step);
    if (!attempt) return false;
    if (attempt.phase === 'unknown') return true;
    const execution =
      attempt.kind === 'local' ? tasksByID.get(attempt.executionID)?.state : remoteByID.get(attempt.executionID)?.executionState;
    return execution !== undefined && waitingForUser.includes(execution);
  });
}


export function buildConversationItems(bootstrap: Bootstrap): ConversationItem[] {
  const localID = bootstrap.network.local?.id ?? null;
  const remoteTasks = bootstrap.network.remoteTasks ?? [];
  const brainTasks = bootstrap.network.brainTasks ?? [];
  const tasksByID = new Map(bootstrap.tasks.map((task) => [task.id, task]));
  const remoteByID = new Map(remoteTasks.map((remote) => [remote.id, remote]));

  const carriedLocalTasks = new Set(remoteTasks.flatMap((remote) => (remote.localTaskID ? [remote.localTaskID] : [])));
  const workflowExecutions = new Map(bootstrap.workflows.map((workflow) => [workflow, workflowExecutionIDs(workflow)]));
  const allWorkflowExecutions = new Set([...workflowExecutions.values()].flatMap((ids) => [...ids]));

  const items = new Map<string, ConversationItem>();

  for (const workflow of bootstrap.workflows) {
    const executions = workflowExecutions.get(workflow)!;
    const key = conversationKey('workflow', workflow.id);
    items.set(key, {
      key,
      title: workflow.title,
      description: workflow.description,
      createdAt: workflow.createdAt,
      updatedAt: workflow.updatedAt,
      sourceNodeID: localID,
      incoming: false,
      workflow,
      workflowAttention: needsAttention(workflow, tasksByID, remoteByID),
      attempts: remoteTasks.filter((remote) => executions.has(remote.id)),
    });
  }

  for (const brainTask of brainTasks) {
    const key = conversationKey('brain', brainTask.id);
    const remote = brainTask.executionID ? remoteByID.get(brainTask.executionID) : undefined;
    const localTask = remote?.localTaskID ? tasksByID.get(remote.localTaskID) : undefined;
    items.set(key, {
      key,
      title: brainTask.title,
      description: brainTask.description,
      createdAt: brainTask.createdAt,
      updatedAt: localTask?.updatedAt ?? brainTask.updatedAt,
      sourceNodeID: brainTask.submitterNodeID,
      incoming: brainTask.submitterNodeID !== localID,
      brainTask,
      ...(remote ? { remote } : {}),
      ...(localTask ? { localTask } : {}),
      attempts: remoteTasks.filter((candidate) => candidate.brainTaskID === brainTask.id),
    });
  }

  const remotesOldestFirst = [...remoteTasks].sort((a, b) => byText(a.createdAt, b.createdAt));
  for (const remote of remotesOldestFirst) {
    if (remote.direction === 'outgoing' && allWorkflowExecutions.has(remote.id)) continue;
    const key = remote.brainTaskID ? conversationKey('brain', remote.brainTaskID) : conversationKey('remote', remote.id);
    const earlier = items.get(key);
    if (earlier?.brainTask) continue;
    const localTask = remote.localTaskID ? tasksByID.get(remote.localTaskID) : undefined;
    items.set(key, {
      key,
      title: remote.title,
      description: remote.description,
      createdAt: earlier?.createdAt ?? remote.createdAt,
      updatedAt: localTask?.updatedAt ?? remote.updatedAt,
      sourceNodeID: remote.ownerNodeID,
      incoming: remote.ownerNodeID !== localID,
      remote,
      ...(localTask ? { localTask } : {}),
      attempts: [...(earlier?.attempts ?? []), remote],
    });
  }

  for (const task of bootstrap.tasks) {
    if (carriedLocalTasks.has(task.id)) continue;
    if (allWorkflowExecutions.has(task.id) && !task.remoteOrigin) continue;
    const item = localTaskItem(task, localID);
    items.set(item.key, item);
  }

  const preferences = bootstrap.conversationPreferences ?? {};
  const list = [...items.values()].map((item) => withPreference(item, preferences));
  return list.sort(byConversationOrder);
}

/** The conversation of a local task that no workflow, remote or Brain task carries. */
export function localTaskItem(task: Task, localID: string | null): ConversationItem {
  const origin = task.remoteOrigin?.ownerNodeID;
  return {
    key: conversationKey('local', task.id),
    title: task.title,
    description: task.description,
    createdAt: task.createdAt,
    updatedAt: task.updatedAt,
    sourceNodeID: origin ?? localID,
    incoming: origin !== undefined && origin !== localID,
    localTask: task,
    attempts: [],
  };
}

export function withPreference(item: ConversationItem, preferences: Bootstrap['conversationPreferences']): ConversationItem {
  const preference = ownValue(preferences ?? {}, item.key);
  if (!preference) return item;
  const title = typeof preference.title === 'string' && preference.title !== '' ? preference.title : item.title;
  return { ...item, title, pinned: preference.pinned === true };
}

/** Newest first; the key breaks ties. */
export const byConversationOrder = (a: ConversationItem, b: ConversationItem): number =>
  byText(b.updatedAt, a.updatedAt) || byText(a.key, b.key);

/** The step and attempt executions of a workflow: tasks that belong to its conversation. */
export function workflowExecutions(workflows: readonly Workflow[]): Set<string> {
  return new Set(workflows.flatMap((workflow) => [...workflowExecutionIDs(workflow)]));
}
