import { describe, expect, it } from 'vitest';

import { readNetworkSnapshot, readNode } from './network-snapshot';

const sound = {
  id: 'peer-1',
  name: 'Peer',
  icon: 'rocket',
  online: true,
  channelReady: true,
  trusted: false,
  addresses: ['192.168.1.20'],
  worker: { accepting: true, projects: [{ id: 'p', name: 'Project' }], hardware: { cpuModel: 'x', logicalCores: 4, memoryBytes: 1, gpus: [] } },
};

describe('readNode', () => {
  it('keeps a sound record as it is', () => {
    expect(readNode(sound)).toBe(sound);
  });

  it.each([
    ['no id', { ...sound, id: 7 }, null],
    ['an empty id', { ...sound, id: '' }, null],
    ['a list', [sound], null],
    ['an icon that is no text', { ...sound, icon: { toString: 'x' } }, { ...sound, icon: undefined }],
    ['a name that is no text', { ...sound, name: ['Peer'] }, { ...sound, name: '' }],
    ['flags that are no booleans', { ...sound, online: 'yes', trusted: 1 }, { ...sound, online: false, trusted: false }],
    ['a hardware report without a GPU list', { ...sound, worker: { ...sound.worker, hardware: { cpuModel: 'x', logicalCores: 4, memoryBytes: 1 } } },
      { ...sound, worker: { ...sound.worker, hardware: { cpuModel: 'x', logicalCores: 4, memoryBytes: 1, gpus: [] } } }],
    ['projects that are no list', { ...sound, worker: { ...sound.worker, projects: 'all' } }, { ...sound, worker: { ...sound.worker, projects: [] } }],
    ['a worker that is no object', { ...sound, worker: 'busy' }, { ...sound, worker: undefined }],
    ['addresses holding other things', { ...sound, addresses: ['10.0.0.1', 5] }, { ...sound, addresses: ['10.0.0.1'] }],
    ['a fingerprint that is no text', { ...sound, fingerprint: 5 }, { ...sound, fingerprint: undefined }],
    ['a queue report whose waiting count is no number', { ...sound, nodeQueue: { sampledAt: '2026-01-01T12:00:00Z', waitingCount: '5', paused: false, health: 'normal' } },
      { ...sound, nodeQueue: undefined }],
    ['hardware fields of another type', { ...sound, worker: { ...sound.worker, hardware: { cpuModel: { name: 'x' }, logicalCores: '4', physicalCores: null, memoryBytes: '1', gpus: 'RTX' } } },
      { ...sound, worker: { ...sound.worker, hardware: { cpuModel: undefined, logicalCores: undefined, physicalCores: null, memoryBytes: undefined, gpus: [] } } }],
    ['a load report whose slot counts are no numbers', { ...sound, worker: { ...sound.worker, load: { sampledAt: '2026-01-01T12:00:00Z', availableSlots: '2', runningTasks: 1 } } },
      { ...sound, worker: { ...sound.worker, load: undefined } }],
  ])('mends %s', (_case, value, expected) => {
    expect(readNode(value)).toEqual(expected);
  });
});

describe('readNetworkSnapshot', () => {
  it('drops devices without an id and makes missing lists empty, keeping sound parts', () => {
    const network = { local: sound, nearby: [sound, { name: 'no id' }, null], brains: null, status: 'online' };
    const read = readNetworkSnapshot(network);
    expect(read.local).toBe(sound);
    expect(read.nearby).toEqual([sound]);
    expect(read.nearby[0]).toBe(sound);
    expect(read.brains).toEqual([]);
    expect(read.remoteTasks).toEqual([]);
    expect(read.brainTasks).toEqual([]);
    expect(read.status).toBe('online');
  });

  it('keeps of each Brain the workers with an id, each read as a device\'s worker is', () => {
    const worker = { nodeID: 'peer-1', accepting: true, projects: [], hardware: { cpuModel: 'x', logicalCores: 4, memoryBytes: 1, gpus: 'RTX' } };
    const brain = { id: 'b1', name: { text: 'Studio' }, masterNodeID: 7, queueDepth: '2', workers: [worker, { ...worker, nodeID: 7 }, 'idle'] };
    expect(readNetworkSnapshot({ nearby: [], brains: [brain, { name: 'no id' }] }).brains).toEqual([
      { ...brain, name: '', masterNodeID: undefined, queueDepth: undefined, workers: [{ ...worker, hardware: { ...worker.hardware, gpus: [] } }] },
    ]);
  });

  it('returns a sound snapshot itself', () => {
    const brain = { id: 'b1', name: 'Studio', workers: [{ nodeID: 'peer-1', accepting: true, projects: [], hardware: sound.worker.hardware }] };
    const network = { local: null, nearby: [sound], paired: [], pairings: [], brains: [brain], remoteTasks: [], brainTasks: [] };
    expect(readNetworkSnapshot(network)).toBe(network);
  });

  it('reads an answer that is no object as an empty network', () => {
    expect(readNetworkSnapshot('down')).toEqual({ nearby: [], brains: [], remoteTasks: [], brainTasks: [] });
  });
});
