import { describe, expect, it } from 'vitest';

import type { Node } from '../records/network';

import {
  formatBinarySize,
  isConcurrencyReport,
  isFreshSample,
  nodeExecuting,
  nodeLoad,
  nodePresence,
  nodeQueueCount,
  sampleFreshness,
} from './node-presence';
import { at, makeNode, NOW, withQueue, withWorker } from './test-support/nodes';

const concurrency = { localOccupied: 1, remoteOccupied: 2, localExecuting: 1, remoteExecuting: 1, remoteLimit: 3 };

describe('freshness', () => {
  it.each([
    [-30_000, false],
    [-29_999, true],
    [1_000, true],
    [1_001, false],
  ])('a sample %i ms from now is fresh: %s', (offset, fresh) => {
    expect(isFreshSample(at(offset), NOW)).toBe(fresh);
  });

  it('refuses missing and unparsable times', () => {
    expect(isFreshSample(undefined, NOW)).toBe(false);
    expect(isFreshSample('yesterday', NOW)).toBe(false);
  });
});

describe('nodePresence', () => {
  it.each([
    ['live connection down', withWorker(makeNode()), false, '状态更新中'],
    ['offline', withWorker(makeNode({ online: false })), true, '离线'],
    ['online without channel', withWorker(makeNode({ channelReady: false })), true, '正在连接'],
    ['paused queue over free slots', withQueue(withWorker(makeNode()), { paused: true }), true, '执行已暂停'],
    ['not accepting', withWorker(makeNode(), {}, false), true, '执行已暂停'],
    ['stale load', withWorker(makeNode(), { sampledAt: at(-30_000) }), true, '在线 · 负载未知'],
    ['free slots', withWorker(makeNode()), true, '空闲'],
    ['no free slots', withWorker(makeNode(), { availableSlots: 0 }), true, '忙碌 · 可排队'],
  ])('%s', (_name, node, connected, status) => {
    const presence = nodePresence(node, NOW, connected);
    expect(presence.status).toBe(status);
    if (!connected) expect([presence.loadFresh, presence.queueFresh]).toEqual([false, false]);
  });

  it('describes GPUs, health and missing reports in the detail', () => {
    const node = withQueue(
      withWorker(makeNode({ id: 'n1' }), { cpuPercent: 12.5, sampledAt: at(-4_200) }),
      { health: 'congested', waitingCount: 4 },
    );
    node.worker!.hardware!.gpus = [{ name: 'RTX', memoryBytes: null }, { name: 'Arc', memoryBytes: 8 * 1024 ** 3 }];
    const { detail, summary, health } = nodePresence(node, NOW);
    expect(summary).toBe('空闲 · 空闲槽 2 · 等待 4 · CPU 16 线程 · GPU 2 张');
    expect(health).toBe('队列拥堵提醒');
    expect(detail.split('\n')).toEqual([
      'Node ID：n1',
      summary,
      'Ryzen · 内存 32 GB',
      'RTX（显存未知）、Arc（8 GB）',
      'CPU 使用率 12.5% · GPU 使用率 未知',
      '4 秒前更新',
      '队列拥堵提醒',
    ]);
    const bare = nodePresence(makeNode(), NOW);
    expect(bare.summary.endsWith('CPU 未提供 · GPU 未提供')).toBe(true);
    expect(bare.detail).toContain('未提供 GPU 信息');
    expect(bare.detail).toContain('对端未提供队列信息');
  });

  it('gives no health text for an unknown code', () => {
    expect(nodePresence(withQueue(makeNode(), { health: 'weird' }), NOW).health).toBe('');
  });
});

describe('concurrency report check', () => {
  it.each([
    ['valid', concurrency, true],
    ['remoteLimit 0', { ...concurrency, remoteLimit: 0 }, false],
    ['remoteLimit 11', { ...concurrency, remoteLimit: 11 }, false],
    ['a sixth key', { ...concurrency, extra: 1 }, false],
    ['a missing key', { ...concurrency, remoteLimit: undefined }, false],
    ['negative', { ...concurrency, remoteOccupied: -1 }, false],
    ['fraction', { ...concurrency, remoteOccupied: 1.5 }, false],
    ['more executing than occupied', { ...concurrency, localExecuting: 2 }, false],
    ['array', [1, 2, 3, 4, 5], false],
  ])('%s', (_name, value, valid) => {
    expect(isConcurrencyReport(value)).toBe(valid);
  });
});

describe('nodeLoad', () => {
  it('falls back from a bad concurrency report to the workload, then to the load', () => {
    const base = withWorker(makeNode(), { runningTasks: 1, availableSlots: 3 });
    const workload = { occupiedSlots: 2, totalSlots: 4, executingCount: 1 };
    const bad = { ...concurrency, remoteLimit: 11 };
    const viaWorkload = nodeLoad(withQueue(base, { concurrency: bad, workload }), NOW);
    expect([viaWorkload.concurrency, viaWorkload.occupied, viaWorkload.total, viaWorkload.fill]).toEqual([null, 2, 4, 50]);
    const viaLoad = nodeLoad(withQueue(base, { concurrency: bad }), NOW);
    expect([viaLoad.occupied, viaLoad.total, viaLoad.executing, viaLoad.label]).toEqual([1, 4, null, '已占用 1']);
  });

  it('has no total or fill with a valid concurrency report, and reads idle when nothing is occupied', () => {
    const idle = { localOccupied: 0, remoteOccupied: 0, localExecuting: 0, remoteExecuting: 0, remoteLimit: 3 };
    const view = nodeLoad(withQueue(withWorker(makeNode()), { concurrency: idle }), NOW);
    expect([view.total, view.fill, view.label]).toEqual([null, null, '空闲']);
  });

  it.each([
    [12, 100],
    [5, 50],
  ])('a queue of %i fills %i %%', (waiting, fill) => {
    const node = withQueue(withWorker(makeNode(), { runningTasks: 0 }), { waitingCount: waiting });
    expect(nodeLoad(node, NOW).queueFill).toBe(fill);
  });

  it('counts no queue for a node without a channel, nor without the live connection', () => {
    const node = withQueue(withWorker(makeNode({ channelReady: false })), { waitingCount: 3 });
    expect(nodeQueueCount(node, NOW)).toBeNull();
    expect(nodeLoad(withQueue(withWorker(makeNode()), { waitingCount: 3 }), NOW, false).queueCount).toBeNull();
  });

  it('takes the highest known usage as the hardware value and marks partial reports', () => {
    const view = nodeLoad(withWorker(makeNode(), { cpuPercent: 30, memoryUsedPercent: 85, gpuPercent: 150 }), NOW);
    expect([view.cpu, view.memory, view.gpu, view.hardware, view.partial]).toEqual([30, 85, null, 85, true]);
  });
});

describe('formatBinarySize', () => {
  it.each([
    [1_073_741_824, '1.0 GiB'],
    [524_288_000, '500 MiB'],
    [-1, '未知'],
    [Number.NaN, '未知'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(formatBinarySize(bytes)).toBe(text);
  });
});

describe('what of a view depends on the time', () => {
  const workload = { occupiedSlots: 2, totalSlots: 4, executingCount: 1 };
  // Each case: the node, the time, whether it is connected.
  const cases: [string, Node, number, boolean][] = [
    ['a fresh concurrency report', withQueue(makeNode(), { concurrency }), NOW, true],
    ['a fresh workload report', withQueue(makeNode(), { workload }), NOW, true],
    ['a stale workload report', withQueue(makeNode(), { workload }), NOW + 30_000, true],
    ['a report while disconnected', withQueue(makeNode(), { workload }), NOW, false],
    ['a report of a machine offline', withQueue(makeNode({ online: false }), { concurrency }), NOW, true],
    ['a report without a channel', withQueue(makeNode({ channelReady: false }), { concurrency }), NOW, true],
    ['a queue without counts', withQueue(makeNode()), NOW, true],
    ['no queue at all', withWorker(makeNode()), NOW, true],
  ];

  it.each(cases)('nodeExecuting agrees with nodeLoad for %s', (_name, node, now, connected) => {
    expect(nodeExecuting(node, now, connected)).toBe(nodeLoad(node, now, connected).executing);
  });

  it('a view drawn at one time is the view at another while the samples\' freshness is the same', () => {
    // The queue's sample turns stale 20 s from now, the load's 30 s from now.
    const node = withQueue(withWorker(makeNode(), { sampledAt: at(0) }), { concurrency, sampledAt: at(-10_000) });
    const view = (now: number) => JSON.stringify(nodeLoad(node, now, true), (key, value) => (key === 'detail' ? undefined : value));
    for (const [earlier, later, same] of [
      [NOW, NOW + 19_999, true],
      [NOW, NOW + 20_000, false],
      [NOW + 20_000, NOW + 29_999, true],
      [NOW + 29_999, NOW + 30_000, false],
    ] as const) {
      expect(sampleFreshness(node, earlier) === sampleFreshness(node, later)).toBe(same);
      if (same) expect(view(later)).toBe(view(earlier));
      else expect(view(later)).not.toBe(view(earlier));
    }
  });
});
