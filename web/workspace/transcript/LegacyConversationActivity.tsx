// The activity block of a conversation that is not a workflow. Its journey trail and transfer
// groups come with the activity views; until then the block keeps its place and shows nothing.
import type { ConversationItem } from '../records/conversation-items';

export interface LegacyConversationActivityProps {
  item: ConversationItem;
  nodeName: (id: string) => string;
  connected: boolean;
  localNodeID?: string;
}

export function LegacyConversationActivity(_props: LegacyConversationActivityProps) {
  return null;
}
