// What the start page shows about devices and folders, as plain functions of the snapshot: which
// device cards appear, how many devices are online, and the short form of a folder's path.
import type { Node } from '../../../records/network';
import { t } from '../../../shell/messages';
import type { NodeLoadOf } from '../../mounts/mount-props';

/** The strip holds this device and the first peers up to this many cards. */
export const MAX_DEVICE_CARDS = 6;

export interface DeviceCard {
  node: Node;
  local: boolean;
  /** This device while the event stream is connected; a peer while online with a ready channel. */
  online: boolean;
}

const peerOnline = (node: Node) => node.online && node.channelReady;

export function deviceCards(local: Node | null, peers: readonly Node[], connected: boolean): DeviceCard[] {
  const cards: DeviceCard[] = local ? [{ node: local, local: true, online: connected }] : [];
  for (const node of peers) cards.push({ node, local: false, online: peerOnline(node) });
  return cards.slice(0, MAX_DEVICE_CARDS);
}

export function onlineDeviceCount(peers: readonly Node[], connected: boolean): number {
  return (connected ? 1 : 0) + peers.filter(peerOnline).length;
}

/** "离线", else the CPU reading and the load label, or the label alone without a reading. */
export function deviceDetail(card: DeviceCard, loadOf: NodeLoadOf | undefined, now: number, connected: boolean): string {
  if (!card.online) return t('离线');
  // This device is reached through the live connection, not through a channel of its own.
  const node = card.local ? { ...card.node, online: card.online, channelReady: card.online } : card.node;
  const load = loadOf?.(node, now, connected);
  if (!load) return '';
  return load.cpu === null ? load.label : `CPU ${Math.round(load.cpu)}% · ${load.label}`;
}

/** The path without trailing separators; beyond two parts, "…/" and the last two joined by "/". */
export function shortDirectoryPath(path: string): string {
  const trimmed = path.replace(/[/\\]+$/, '');
  const parts = trimmed.split(/[/\\]/).filter((part) => part !== '');
  if (parts.length > 2) return `…/${parts.slice(-2).join('/')}`;
  return trimmed === '' ? path : trimmed;
}
