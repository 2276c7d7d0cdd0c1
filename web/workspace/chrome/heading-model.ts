// What the header shows of the selected conversation: its directory, state, origin and model.
import { t } from '../../shell/messages';
import type { Bootstrap } from '../../records/bootstrap';
import type { NodeNameOf } from '../records/node-name';
import type { ConversationItem } from '../records/conversation-items';
import { UNSPECIFIED_DIRECTORY_KEY, conversationDirectory, directoryDisplayName } from '../records/conversation-directory';
import { ORIGIN_TEXTS, conversationOrigin, originSource } from '../records/conversation-origin';
import { conversationItemStateText, isConversationFailed } from '../records/conversation-status';
import type { HeadingConversation } from './HeaderHeading';

export interface HeadingInput {
  item: ConversationItem;
  data: Bootstrap;
  nodeName: NodeNameOf;
  openTopology: (() => void) | null;
}

export function headingConversation({ item, data, nodeName, openTopology }: HeadingInput): Omit<HeadingConversation, 'renaming' | 'startRename' | 'commitRename' | 'cancelRename'> {
  const directory = conversationDirectory(item, data);
  const origin = conversationOrigin(item, { userID: data.user.id, owner: data.user.owner, localNodeID: data.network.local?.id });
  const source = originSource(origin, data, nodeName);
  const modelID = item.localTask?.model ?? item.workflow?.model ?? null;
  const engineModel = modelID ? data.engine.models.find((model) => model.id === modelID) : undefined;
  return {
    directory:
      directory.key === UNSPECIFIED_DIRECTORY_KEY
        ? null
        : { name: directoryDisplayName(directory, data.directoryAliases as Record<string, unknown>), label: directory.label },
    state: { text: conversationItemStateText(item), failed: isConversationFailed(item), openTopology },
    origin: { kind: origin.kind, text: t(ORIGIN_TEXTS[origin.kind]), source: source.text, icon: source.icon },
    model: modelID ? { id: modelID, name: engineModel?.name || modelID } : null,
  };
}
