// The project a conversation works in: the registered project of its local task or workflow, or,
// for the new conversation, the project chosen in the composer. The project changes and the
// project files start there.
import type { Bootstrap } from '../../records/bootstrap';
import type { ConversationItem } from './conversation-items';

export function conversationProjectID(item: ConversationItem | undefined, composerProjectID: string): string | null {
  if (!item) return composerProjectID || null;
  return item.localTask?.projectID ?? item.workflow?.projectID ?? null;
}

/** The registered project with that id, or none. */
export function registeredProject(projects: Bootstrap['projects'], projectID: string | null): Bootstrap['projects'][number] | undefined {
  if (!projectID) return undefined;
  return projects.find((project) => project.id === projectID);
}
