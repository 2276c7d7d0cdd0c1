// Small device records for the tests of the devices views.
import type { Node } from '../../records/network';

export const NOW = Date.parse('2026-01-01T12:00:00.000Z');

export const at = (offsetMs: number, now = NOW) => new Date(now + offsetMs).toISOString();

export function makeNode(overrides: Partial<Node> = {}): Node {
  return {
    id: 'peer-1',
    name: 'Peer',
    online: true,
    verified: true,
    channelReady: true,
    trusted: true,
    port: 43000,
    addresses: ['192.168.1.20'],
    fingerprint: 'AA:BB:CC:DD:EE:FF:00:11',
    protocolVersion: 1,
    brains: [],
    capabilities: ['task-files-v1'],
    lastContactAt: at(0),
    ...overrides,
  };
}

/** A worker with a fresh load sample, accepting, with the given load fields. */
export function withWorker(node: Node, load: Partial<NonNullable<NonNullable<Node['worker']>['load']>> = {}, accepting = true): Node {
  return {
    ...node,
    worker: {
      accepting,
      projects: [],
      hardware: {
        cpuModel: 'Ryzen',
        logicalCores: 16,
        physicalCores: 8,
        memoryBytes: 32 * 1024 ** 3,
        diskBytes: 512 * 1024 ** 3,
        platform: 'win32',
        release: '10.0',
        architecture: 'x64',
        gpus: [],
        collectedAt: at(-60_000),
      },
      load: { sampledAt: at(0), availableSlots: 2, runningTasks: 1, cpuPercent: 20, memoryUsedPercent: 40, gpuPercent: null, ...load },
    },
  };
}

export function withQueue(node: Node, queue: Partial<NonNullable<Node['nodeQueue']>> = {}): Node {
  return { ...node, nodeQueue: { sampledAt: at(0), waitingCount: 0, paused: false, health: 'normal', ...queue } };
}
