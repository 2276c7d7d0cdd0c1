// Which task-file route a conversation's files live on, and the text that changes when they may
// have: the route reloads when it does, not on every streamed chunk.
import type { ConversationItem } from '../records/conversation-items';

export interface ConversationFileRoute {
  scope: 'local' | 'remote' | 'brain';
  taskID: string;
  revision: string;
}

/** The route of a conversation that is not a workflow, by its kind; null when it has no task yet. */
export function conversationFileRoute(item: ConversationItem): ConversationFileRoute | null {
  const { localTask: task, remote, brainTask: brain } = item;
  const revision = [
    task ? `${task.state}:${task.runAfter}:${(task.inputFiles ?? []).map((file) => file.id).join(',')}` : '',
    remote ? `${remote.executionState}:${remote.executionSequence}:${remote.status}` : '',
    brain ? brain.status : '',
  ].join('|');
  if (item.key.startsWith('brain:')) return brain ? { scope: 'brain', taskID: brain.id, revision } : null;
  if (item.key.startsWith('remote:')) return remote ? { scope: 'remote', taskID: remote.id, revision } : null;
  if (item.key.startsWith('local:')) return task ? { scope: 'local', taskID: task.id, revision } : null;
  return null;
}
