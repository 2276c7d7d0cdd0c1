// Until the transcript pane lands, the selected conversation's messages are shown as plain text:
// a local task's own messages, or the messages of the tasks that run a workflow's steps.
import type { ConversationItem } from './records/conversation-items';
import type { Task } from '../records/task';

export function conversationTasks(item: ConversationItem | undefined, tasks: readonly Task[]): Task[] {
  if (!item) return [];
  if (item.workflow) {
    const id = item.workflow.id;
    return tasks.filter((task) => task.collaboration?.workflowID === id);
  }
  return item.localTask ? [item.localTask] : [];
}

export function ConversationMessages({ item, tasks }: { item: ConversationItem | undefined; tasks: readonly Task[] }) {
  const messages = conversationTasks(item, tasks).flatMap((task) => task.messages);
  return (
    <ol className="conversation-messages">
      {messages.map((message) => (
        <li
          key={message.id}
          className={`chat-message ${message.role}`}
          data-role={message.role}
          data-testid="live-message"
          data-message-id={message.id}
        >
          {message.text}
        </li>
      ))}
    </ol>
  );
}
