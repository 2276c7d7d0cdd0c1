// Who a conversation came from: the user here ("own"), someone else ("delegated", with the person
// or the device), or nobody we can tell ("unknown").
import type { Bootstrap } from '../../records/bootstrap';
import { t } from '../../shell/messages';
import type { ConversationItem } from './conversation-items';
import type { NodeNameOf } from './node-name';

export type ConversationOriginKind = 'own' | 'delegated' | 'unknown';

export interface ConversationOrigin {
  kind: ConversationOriginKind;
  actorID?: string;
  nodeID?: string;
}

export interface OriginViewer {
  userID: string;
  owner: boolean;
  localNodeID: string | null | undefined;
}

const isValidID = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

function fromCreator(creatorID: string | undefined, viewer: OriginViewer): ConversationOrigin {
  if (!isValidID(creatorID)) return { kind: 'unknown' };
  return creatorID === viewer.userID ? { kind: 'own', actorID: creatorID } : { kind: 'delegated', actorID: creatorID };
}

function fromOwnerNode(ownerNodeID: string | undefined, viewer: OriginViewer): ConversationOrigin {
  if (!isValidID(ownerNodeID)) return { kind: 'unknown' };
  return ownerNodeID === viewer.localNodeID ? { kind: 'unknown', nodeID: ownerNodeID } : { kind: 'delegated', nodeID: ownerNodeID };
}

export function conversationOrigin(item: ConversationItem, viewer: OriginViewer): ConversationOrigin {
  const localNodeID = isValidID(viewer.localNodeID) ? viewer.localNodeID : null;
  const ownerHere = viewer.owner && isValidID(viewer.userID);
  if (item.workflow) return fromCreator(item.workflow.creatorID, viewer);
  if (item.brainTask) {
    const nodeID = item.brainTask.submitterNodeID;
    if (!isValidID(nodeID)) return { kind: 'unknown' };
    if (!localNodeID) return { kind: 'unknown', nodeID };
    if (nodeID === localNodeID) return ownerHere ? { kind: 'own', actorID: viewer.userID, nodeID } : { kind: 'unknown', nodeID };
    return { kind: 'delegated', nodeID };
  }
  if (item.localTask?.remoteOrigin) return fromOwnerNode(item.localTask.remoteOrigin.ownerNodeID, viewer);
  if (item.remote) {
    const remote = item.remote;
    if (remote.direction === 'incoming') return fromOwnerNode(remote.ownerNodeID, viewer);
    if (remote.direction === 'outgoing') {
      if (!remote.brainTaskID && localNodeID && remote.ownerNodeID === localNodeID && ownerHere) {
        return { kind: 'own', actorID: viewer.userID, nodeID: localNodeID };
      }
      return isValidID(remote.ownerNodeID) ? { kind: 'unknown', nodeID: remote.ownerNodeID } : { kind: 'unknown' };
    }
    return { kind: 'unknown' };
  }
  if (item.localTask) return fromCreator(item.localTask.creatorID, viewer);
  if (item.incoming && isValidID(item.sourceNodeID) && item.sourceNodeID !== localNodeID) return { kind: 'delegated', nodeID: item.sourceNodeID };
  return { kind: 'unknown' };
}

export const ORIGIN_TEXTS: Readonly<Record<ConversationOriginKind, string>> = {
  own: '自己发起',
  delegated: '他人委派',
  unknown: '来源待确认',
};

/** The source text of an origin: the person when one is known, else the device; nothing for own work. */
export function originSource(origin: ConversationOrigin, data: Pick<Bootstrap, 'users' | 'network'>, nodeName: NodeNameOf): { text: string; icon: string | undefined } {
  if (origin.kind === 'own') return { text: '', icon: undefined };
  const network = data.network;
  const node = origin.nodeID ? [network.local, ...(network.paired ?? []), ...network.nearby].find((candidate) => candidate?.id === origin.nodeID) : undefined;
  const icon = node?.icon || undefined;
  if (origin.actorID) {
    const person = data.users.find((candidate) => candidate.id === origin.actorID);
    return { text: person?.name ?? t('其他成员'), icon };
  }
  return { text: origin.nodeID ? nodeName(origin.nodeID) : '', icon };
}

/** Who wrote a conversation's requests, as its transcript names them: "你" for own work, else its source, else "来源待确认". */
export function messageSource(item: ConversationItem, data: Pick<Bootstrap, 'user' | 'users' | 'network'>, nodeName: NodeNameOf): string {
  const origin = conversationOrigin(item, { userID: data.user.id, owner: data.user.owner, localNodeID: data.network.local?.id });
  if (origin.kind === 'own') return t('你');
  return originSource(origin, data, nodeName).text || t(ORIGIN_TEXTS.unknown);
}
