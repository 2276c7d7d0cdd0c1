// The messages of a conversation as one list: a local task's own messages, or the messages of the
// tasks that run a workflow's steps. A workflow's request and its queued follow-ups show at once,
// before any step task carries them.
import type { Task, TaskMessage } from '../../records/task';
import type { ConversationItem } from '../records/conversation-items';

export function conversationTasks(item: ConversationItem | undefined, tasks: readonly Task[]): Task[] {
  if (!item) return [];
  if (item.workflow) {
    const id = item.workflow.id;
    return tasks.filter((task) => task.collaboration?.workflowID === id);
  }
  return item.localTask ? [item.localTask] : [];
}

export function conversationMessages(item: ConversationItem | undefined, tasks: readonly Task[]): TaskMessage[] {
  const messages = conversationTasks(item, tasks).flatMap((task) => task.messages);
  const workflow = item?.workflow;
  if (!workflow) return messages;
  const shown = new Set(messages.map((message) => message.requestID).filter(Boolean));
  const request: TaskMessage[] =
    workflow.description && !shown.has(workflow.requestID)
      ? [{ id: `request:${workflow.requestID}`, role: 'user', text: workflow.description, requestID: workflow.requestID }]
      : [];
  const queued = workflow.messages
    .filter((message) => message.state === 'queued' && !shown.has(message.requestID))
    .map((message): TaskMessage => ({ id: `queued:${message.requestID}`, role: 'user', text: message.text, requestID: message.requestID }));
  return [...request, ...messages, ...queued];
}
