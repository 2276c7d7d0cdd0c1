// Task-file transfers as the activity views see them: every file moving between this device and a
// peer, grouped by route, peer and direction, and joined per pair of devices.

import { type TaskFile, type TransferRoute, transferRouteKey, type TransferSnapshot } from '../../records/task-files';

export type StageState = 'active' | 'waiting' | 'complete' | 'failed' | 'unknown' | 'stopped';

export const stageStates: readonly StageState[] = ['active', 'waiting', 'complete', 'failed', 'unknown', 'stopped'];

export type StateCounts = Record<StageState, number>;

/** The order in which one state speaks for a set of counts. */
const countPrecedence: readonly StageState[] = ['failed', 'unknown', 'active', 'waiting', 'stopped', 'complete'];

export function emptyCounts(): StateCounts {
  return { active: 0, waiting: 0, complete: 0, failed: 0, unknown: 0, stopped: 0 };
}

export function countsState(counts: StateCounts): StageState {
  return countPrecedence.find((state) => counts[state] > 0) ?? 'unknown';
}

export type FileRoute = TransferRoute;

/** The task files of one route as the task-file store keeps them. */
export type RouteFilesState = TransferSnapshot;

export interface FileTransfer {
  key: string;
  route: FileRoute;
  fileID: string;
  name: string;
  total: number;
  bytes: number;
  fresh: boolean;
  peerNodeID: string | null;
  direction: 'receive' | 'send';
  state: string;
}

function clampBytes(bytes: unknown, total: number): number {
  const value = typeof bytes === 'number' && Number.isFinite(bytes) ? bytes : 0;
  return Math.min(Math.max(value, 0), total);
}

function sizeOf(file: TaskFile): number {
  return typeof file.bytes === 'number' && Number.isFinite(file.bytes) ? Math.max(file.bytes, 0) : 0;
}

/** The transfers of the given route states. */
export function collectTransfers(routeStates: readonly RouteFilesState[]): FileTransfer[] {
  const byKey = new Map<string, FileTransfer>();
  for (const routeState of routeStates) {
    const value = routeState.value;
    if (!value) continue;
    const base = transferRouteKey(routeState.route);
    for (const list of ['inputs', 'results'] as const) {
      for (const file of value[list] ?? []) {
        const total = sizeOf(file);
        const prefix = `${base}:${list}:${file.id}`;
        const common = { route: routeState.route, fileID: file.id, name: file.name, total, fresh: routeState.fresh };
        const receiving = (file.state !== 'remote' && Boolean(file.sourceNodeID)) || file.state === 'receiving' || file.state === 'failed';
        if (receiving) {
          const peer = file.sourceNodeID || null;
          const key = `${prefix}:receive:${peer ?? ''}`;
          byKey.set(key, { ...common, key, bytes: clampBytes(file.receivedBytes, total), peerNodeID: peer, direction: 'receive', state: file.state ?? '' });
        }
        for (const delivery of file.deliveries ?? []) {
          const key = `${prefix}:send:${delivery.peerNodeID}`;
          byKey.set(key, { ...common, key, bytes: clampBytes(delivery.bytes, total), peerNodeID: delivery.peerNodeID, direction: 'send', state: delivery.state });
        }
      }
    }
  }
  return [...byKey.values()];
}

const movingStates = new Set(['sending', 'receiving']);

export function isTransferMoving(transfer: Pick<FileTransfer, 'state'>): boolean {
  return movingStates.has(transfer.state);
}

/** The current transfers that visibly moved since the previous look. */
export function growingTransfers(previous: readonly FileTransfer[], current: readonly FileTransfer[]): FileTransfer[] {
  const before = new Map(previous.map((transfer) => [transfer.key, transfer]));
  return current.filter((transfer) => {
    const earlier = before.get(transfer.key);
    return (
      earlier !== undefined &&
      transfer.fresh &&
      earlier.fresh &&
      isTransferMoving(transfer) &&
      transfer.bytes > earlier.bytes &&
      transfer.total === earlier.total
    );
  });
}

export function transferStageState(transfer: Pick<FileTransfer, 'state' | 'bytes' | 'total'>, fresh: boolean): StageState {
  if (!fresh) return 'unknown';
  if (transfer.state === 'complete') return transfer.bytes >= transfer.total ? 'complete' : 'unknown';
  if (transfer.state === 'failed') return 'failed';
  if (transfer.state === 'waiting') return 'waiting';
  return 'active';
}

export interface TransferGroup {
  key: string;
  route: FileRoute;
  peerNodeID: string | null;
  fromNodeID: string | null;
  toNodeID: string | null;
  direction: 'receive' | 'send';
  fileCount: number;
  bytes: number;
  total: number;
  counts: StateCounts;
  state: StageState;
  transferKeys: string[];
  fresh: boolean;
}

/**
 * Groups transfers per route, peer and direction. In a current journey a transfer is fresh only
 * while the journey is; a historical journey keeps each transfer's own freshness.
 */
export function groupTransfers(
  transfers: readonly FileTransfer[],
  localNodeID: string | null,
  { fresh, historical }: { fresh: boolean; historical: boolean },
): TransferGroup[] {
  const groups = new Map<string, TransferGroup>();
  for (const transfer of transfers) {
    const own = historical ? transfer.fresh : fresh && transfer.fresh;
    const key = JSON.stringify([transfer.route.scope, transfer.route.taskID, transfer.peerNodeID, transfer.direction]);
    let group = groups.get(key);
    if (!group) {
      const sending = transfer.direction === 'send';
      group = {
        key,
        route: transfer.route,
        peerNodeID: transfer.peerNodeID,
        fromNodeID: sending ? localNodeID : transfer.peerNodeID,
        toNodeID: sending ? transfer.peerNodeID : localNodeID,
        direction: transfer.direction,
        fileCount: 0,
        bytes: 0,
        total: 0,
        counts: emptyCounts(),
        state: 'unknown',
        transferKeys: [],
        fresh: true,
      };
      groups.set(key, group);
    }
    const total = Math.max(transfer.total, 0);
    group.fileCount += 1;
    group.bytes += clampBytes(transfer.bytes, total);
    group.total += total;
    group.counts[transferStageState(transfer, own)] += 1;
    group.transferKeys.push(transfer.key);
    group.fresh = group.fresh && own;
  }
  for (const group of groups.values()) group.state = countsState(group.counts);
  return [...groups.values()];
}

export interface JourneyConnection {
  key: string;
  fromNodeID: string;
  toNodeID: string;
  direction: 'receive' | 'send';
  groupKeys: string[];
  transferKeys: string[];
  fileCount: number;
  bytes: number;
  total: number;
  counts: StateCounts;
  state: StageState;
  fresh: boolean;
}

export function journeyConnections(groups: readonly TransferGroup[]): JourneyConnection[] {
  const connections = new Map<string, JourneyConnection>();
  for (const group of groups) {
    const { fromNodeID, toNodeID } = group;
    if (!fromNodeID || !toNodeID || fromNodeID === toNodeID) continue;
    const key = JSON.stringify([fromNodeID, toNodeID, group.direction]);
    let connection = connections.get(key);
    if (!connection) {
      connection = {
        key, fromNodeID, toNodeID, direction: group.direction, groupKeys: [], transferKeys: [],
        fileCount: 0, bytes: 0, total: 0, counts: emptyCounts(), state: 'unknown', fresh: true,
      };
      connections.set(key, connection);
    }
    connection.groupKeys.push(group.key);
    connection.transferKeys.push(...group.transferKeys);
    connection.fileCount += group.fileCount;
    connection.bytes += group.bytes;
    connection.total += group.total;
    for (const state of stageStates) connection.counts[state] += group.counts[state];
    connection.fresh = connection.fresh && group.fresh;
  }
  for (const connection of connections.values()) connection.state = countsState(connection.counts);
  return [...connections.values()];
}
