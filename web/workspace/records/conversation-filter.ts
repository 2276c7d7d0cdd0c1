// The history filter and the peer devices that can take work.

import type { Bootstrap } from '../../records/bootstrap';
import type { ConversationItem } from './conversation-items';
import { conversationItemStatus, type ConversationStatus } from './conversation-status';
import type { Node } from '../../records/network';
import { byText } from '../../shell/text-order';

export interface ConversationFilter {
  status?: 'all' | ConversationStatus;
  /** "all", "incoming", or anything else for the conversations requested on this device. */
  source?: string;
  query?: string;
}

export function filterConversationItems(
  items: ConversationItem[],
  { status = 'all', source = 'all', query = '' }: ConversationFilter,
  nodeName: (nodeID: string) => string,
): ConversationItem[] {
  const needle = query.trim().toLowerCase();
  return items.filter((item) => {
    if (status !== 'all' && status !== conversationItemStatus(item)) return false;
    if (source === 'incoming' ? !item.incoming : source !== 'all' && item.incoming) return false;
    if (needle === '') return true;
    const origin = item.sourceNodeID === null ? '' : nodeName(item.sourceNodeID);
    return `${item.title} ${origin}`.toLowerCase().includes(needle) || item.description.toLowerCase().includes(needle);
  });
}


export function trustedPeerNodes(bootstrap: Bootstrap): Node[] {
  const network = bootstrap.network;
  const localID = network.local?.id;
  const candidates = network.paired ?? (network.nearby ?? []).filter((node) => node.trusted);
  return candidates
    .filter((node) => node.trusted && !node.local && node.id !== localID)
    .sort((a, b) => Number(b.online) - Number(a.online) || byText(a.name, b.name));
}

export function hasReadyPeer(nodes: Node[]): boolean {
  return nodes.some((node) => node.trusted && node.online && node.channelReady);
}
