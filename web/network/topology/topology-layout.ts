// The geometry of the live topology: which devices are drawn, where, and what each wire shows.
import type { Node } from '../../records/network';
import type { TopologyJourney } from '../../workspace/mounts/mount-props';

export const TOPOLOGY_WIDTH = 268;
export const TOPOLOGY_HEIGHT = 156;
export const PEER_X = 222;
export const PEER_LEFT_EDGE = 183;
export const WIRE_BEND = 14;
const MAX_PEERS = 3;
const PEER_ROWS: Readonly<Record<number, readonly number[]>> = { 1: [78], 2: [44, 112], 3: [28, 78, 128] };


export type WireState = 'failed' | 'active' | 'complete' | 'waiting' | 'target' | 'idle';

export interface Wire {
  peerID: string;
  direction: 'send' | 'receive' | 'plain';
  state: WireState;
  pulsing: boolean;
  dashed: boolean;
  bend: number;
}

export function truncateLabel(text: string, n = 11): string {
  return text.length > n ? `${text.slice(0, n - 1)}…` : text;
}

export function topologyWirePath(x1: number, y1: number, x2: number, y2: number, bend = 0): string {
  const mx = (x1 + x2) / 2;
  return `M ${x1} ${y1} C ${mx} ${y1 + bend}, ${mx} ${y2 + bend}, ${x2} ${y2}`;
}

const ready = (node: Node) => node.online && node.channelReady;

/** Journey devices first, then the routing target, then ready peers, then the rest; three at most. */
export function drawnPeerIDs(localID: string, peers: readonly Node[], journey: TopologyJourney | null, hasConversation: boolean, targetNodeID: string | null): string[] {
  const ids: string[] = [];
  const add = (id: string | null | undefined) => {
    if (id && id !== localID && !ids.includes(id) && ids.length < MAX_PEERS) ids.push(id);
  };
  for (const device of journey?.devices ?? []) add(device.id);
  if (!hasConversation) add(targetNodeID);
  for (const peer of peers) if (ready(peer)) add(peer.id);
  for (const peer of peers) add(peer.id);
  return ids;
}

export function peerRows(count: number): readonly number[] {
  return PEER_ROWS[count] ?? [];
}

export function localX(peerCount: number): number {
  return peerCount > 0 ? 46 : TOPOLOGY_WIDTH / 2;
}

interface WireContext {
  localID: string;
  journey: TopologyJourney | null;
  connected: boolean;
  hasConversation: boolean;
  targetNodeID: string | null;
  targetMode: 'preferred' | 'locked';
  peerReady: boolean;
}

function connectionState(connection: TopologyJourney['connections'][number], connected: boolean): { state: WireState; pulsing: boolean } {
  if (connection.state === 'failed') return { state: 'failed', pulsing: false };
  if (connection.fresh && (connection.counts?.active ?? 0) > 0 && connected) return { state: 'active', pulsing: true };
  if (connection.state === 'complete') return { state: 'complete', pulsing: false };
  return { state: 'waiting', pulsing: false };
}

export function peerWires(peerID: string, context: WireContext): Wire[] {
  const { localID, journey, connected } = context;
  const send = journey?.connections.find((connection) => connection.fromNodeID === localID && connection.toNodeID === peerID);
  const receive = journey?.connections.find((connection) => connection.fromNodeID === peerID && connection.toNodeID === localID);
  if (send || receive) {
    const both = Boolean(send && receive);
    const wires: Wire[] = [];
    if (send) wires.push({ peerID, direction: 'send', ...connectionState(send, connected), dashed: false, bend: both ? -WIRE_BEND : 0 });
    if (receive) wires.push({ peerID, direction: 'receive', ...connectionState(receive, connected), dashed: false, bend: both ? WIRE_BEND : 0 });
    return wires;
  }
  const stage = journey?.stages.find((candidate) => candidate.kind !== 'transfer' && [candidate.nodeID, candidate.toNodeID, candidate.fromNodeID].includes(peerID));
  if (stage) {
    const active = stage.state === 'active' && connected && !journey?.historical;
    const state: WireState = stage.state === 'failed' ? 'failed' : active ? 'active' : stage.state === 'complete' ? 'complete' : 'waiting';
    return [{ peerID, direction: 'plain', state, pulsing: state === 'active', dashed: false, bend: 0 }];
  }
  if (!context.hasConversation && context.targetNodeID === peerID) {
    return [{ peerID, direction: 'plain', state: 'target', pulsing: false, dashed: context.targetMode === 'preferred', bend: 0 }];
  }
  return [{ peerID, direction: 'plain', state: 'idle', pulsing: false, dashed: !(context.peerReady && connected), bend: 0 }];
}
