import type { ConversationItem } from '../workspace/records/conversation-items';
import { conversationItemStatus } from '../workspace/records/conversation-status';

/** The unfinished conversations whose work was sent to that device, in list order. */
export function openConversationsForNode(nodeID: string, items: readonly ConversationItem[]): ConversationItem[] {
  return items.filter((item) => {
    const target = item.remote ? item.remote.targetNodeID : item.brainTask?.selectedWorkerID;
    if (target !== nodeID) return false;
    const status = conversationItemStatus(item);
    return status !== 'completed' && status !== 'ended';
  });
}
