// Streamed task messages: the service sends every new version of a growing message, and the page
// merges it into the task it belongs to, as long as that task is still in the same live run.

import { isLiveTaskState, type Task, type TaskMessage } from '../../records/task';

export interface TaskStreamEvent {
  taskID: string;
  sessionID: string;
  runAfter: number;
  message: TaskMessage;
}


const versionOf = (message: TaskMessage) => message.streamVersion ?? 0;

export function mergeTaskStream(task: Task, event: TaskStreamEvent): Task {
  if (
    task.id !== event.taskID ||
    task.sessionID !== event.sessionID ||
    task.runAfter !== event.runAfter ||
    !isLiveTaskState(task.state)
  ) {
    return task;
  }
  const index = task.messages.findIndex((message) => message.id === event.message.id);
  const known = index >= 0 ? task.messages[index] : undefined;
  if (known && versionOf(known) >= versionOf(event.message)) return task;
  const messages = [...task.messages];
  if (index >= 0) messages[index] = event.message;
  else messages.push(event.message);
  return { ...task, messages };
}

/** Re-applies streamed messages that a freshly loaded task may not carry yet. */
export function keepStreamedMessages(previous: Task, loaded: Task): Task {
  if (previous.sessionID !== loaded.sessionID || previous.runAfter !== loaded.runAfter) return loaded;
  let merged = loaded;
  for (const message of previous.messages) {
    if (versionOf(message) === 0) continue;
    merged = mergeTaskStream(merged, {
      taskID: previous.id,
      sessionID: previous.sessionID,
      runAfter: previous.runAfter,
      message,
    });
  }
  return merged;
}

export type ParsedTaskStream = { kind: 'event'; event: TaskStreamEvent } | { kind: 'not-json' } | { kind: 'unusable' };

/**
 * Reads a "task-stream" event's data. Data that is not JSON asks for a full reload; JSON without a
 * usable message is dropped, since applying half an event could corrupt the transcript.
 */
export function parseTaskStreamData(data: string): ParsedTaskStream {
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return { kind: 'not-json' };
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return { kind: 'unusable' };
  const event = value as Record<string, unknown>;
  const message = event.message as Record<string, unknown> | null | undefined;
  if (
    typeof event.taskID !== 'string' ||
    typeof message !== 'object' ||
    message === null ||
    Array.isArray(message) ||
    typeof message.id !== 'string' ||
    (message.streamVersion !== undefined && typeof message.streamVersion !== 'number')
  ) {
    return { kind: 'unusable' };
  }
  return { kind: 'event', event: value as TaskStreamEvent };
}
