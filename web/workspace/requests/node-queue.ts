// The owner's view of this device's execution queue: polled 2.5 s after each poll ends, and
// written with an operationID so that a retried write is applied once.
import { structuralMerge } from '../../shell/live/structural-merge';
import type { ConversationItem } from '../records/conversation-items';
import type { NodeQueueEntry } from '../../records/network';
import type { Task } from '../../records/task';
import { workflowStepsAllRounds } from '../records/workflow-rules';
import type { ApiRequest } from './send-message';
import { WRITE_TIMEOUT_MS } from './send-message';
import { apiPath } from '../../shell/api-path';

export interface NodeQueueSnapshot {
  version: number;
  paused?: boolean;
  entries: NodeQueueEntry[];
}

export interface QueueOperation {
  path: string;
  body: Record<string, unknown>;
}

export const NODE_QUEUE_POLL_INTERVAL_MS = 2_500;

// A late reply of an older queue state never replaces a newer one.
export function mergeNodeQueueSnapshot(held: NodeQueueSnapshot | null, reply: NodeQueueSnapshot): NodeQueueSnapshot {
  if (held && held.version > reply.version) return held;
  return structuralMerge(held, reply);
}

export function pendingQueueCount(snapshot: NodeQueueSnapshot | null): number {
  return snapshot ? snapshot.entries.filter((entry) => entry.state !== 'ended').length : 0;
}

// A 4xx answer is final: the service understood the write and refused it.
export function isFinalQueueFailure(failure: unknown): boolean {
  const status = (failure as { status?: unknown } | null)?.status;
  return failure instanceof Error && failure.name === 'ApiError' && typeof status === 'number' && status >= 400 && status <= 499;
}

export function queueControlOperation(
  snapshot: NodeQueueSnapshot,
  entry: NodeQueueEntry,
  action: string,
  reason?: string,
): QueueOperation {
  return {
    path: apiPath`/node-queue/${entry.id}/control`,
    body: {
      expectedVersion: entry.version,
      expectedQueueVersion: snapshot.version,
      action,
      ...(reason ? { reason } : {}),
      operationID: crypto.randomUUID(),
    },
  };
}

export function queuePauseOperation(snapshot: NodeQueueSnapshot, paused: boolean): QueueOperation {
  return { path: '/node-queue/pause', body: { expectedVersion: snapshot.version, paused, operationID: crypto.randomUUID() } };
}

// Sends one queue write. The pending slot keeps a write whose outcome is unknown, so that "重试确认"
// repeats exactly that request (same operationID).
export async function runQueueOperation(
  api: ApiRequest,
  operation: QueueOperation,
  setPending: (operation: QueueOperation | null) => void,
): Promise<void> {
  setPending(operation);
  try {
    await api(operation.path, operation.body, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
    setPending(null);
  } catch (failure) {
    if (isFinalQueueFailure(failure)) setPending(null);
    throw failure;
  }
}

export interface NodeQueuePollerOptions {
  api: ApiRequest;
  onSnapshot: (reply: NodeQueueSnapshot) => void;
  onError: (message: string) => void;
  intervalMilliseconds?: number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface NodeQueuePoller {
  pollNow(): Promise<void>;
  stop(): void;
}

export function startNodeQueuePolling(options: NodeQueuePollerOptions): NodeQueuePoller {
  const interval = options.intervalMilliseconds ?? NODE_QUEUE_POLL_INTERVAL_MS;
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  let stopped = false;
  let timer: unknown = null;

  const poll = async (): Promise<void> => {
    try {
      const reply = await options.api<NodeQueueSnapshot>('/node-queue');
      if (!stopped) options.onSnapshot(reply);
    } catch (failure) {
      if (!stopped) options.onError(failure instanceof Error ? failure.message : String(failure));
    }
  };
  const chain = async () => {
    timer = null;
    await poll();
    if (!stopped) timer = setTimer(() => void chain(), interval);
  };
  void chain();
  return {
    pollNow: poll,
    stop() {
      stopped = true;
      if (timer !== null) clearTimer(timer);
      timer = null;
    },
  };
}

const STOPPED_BUT_ALIVE: readonly string[] = ['running', 'waiting_approval', 'waiting_input', 'stopping', 'review', 'interrupted'];
const STOPPABLE: readonly string[] = ['running', 'waiting_approval', 'waiting_input', 'interrupted', 'failed'];

// An entry that ended by a stop stays in view while its task has not come to rest, so that the
// person can still see and stop it; a slot whose task already stopped is gone for them.
export function visibleQueueEntries(entries: readonly NodeQueueEntry[], tasks: readonly Task[]): NodeQueueEntry[] {
  const stateOf = (id: string | undefined) => (id ? tasks.find((task) => task.id === id)?.state : undefined);
  return entries.filter((entry) => {
    const taskState = stateOf(entry.localTaskID);
    if (entry.state === 'ended') return entry.endReason?.code === 'stopped' && taskState !== undefined && STOPPED_BUT_ALIVE.includes(taskState);
    if (entry.state === 'admitted') return taskState !== 'stopped';
    return true;
  });
}

export function stoppableTaskForEntry(entry: NodeQueueEntry, tasks: readonly Task[]): Task | undefined {
  if (entry.state !== 'admitted' && entry.state !== 'ended') return undefined;
  const task = tasks.find((candidate) => candidate.id === entry.localTaskID);
  return task && task.sessionID && STOPPABLE.includes(task.state) ? task : undefined;
}

/** The conversation that holds the entry's execution, also through a workflow's attempts. */
export function queueEntryConversation(entry: NodeQueueEntry, items: readonly ConversationItem[]): ConversationItem | undefined {
  const executionID = entry.source.kind === 'local' ? entry.source.taskID : entry.source.remoteTaskID;
  return items.find((item) => {
    if (item.workflow) {
      return workflowStepsAllRounds(item.workflow).some((step) => step.attempts.some((attempt) => attempt.executionID === executionID));
    }
    if (entry.source.kind === 'local') return item.localTask?.id === executionID;
    return item.remote?.id === executionID || item.attempts.some((attempt) => attempt.id === executionID);
  });
}
