// @vitest-environment node
// The stand-in service's node queue, read by the page exactly as it arrives over the wire.
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

import { conversationDispatchStatus } from './dispatch-status';
import type { NodeQueueEntry } from '../../records/network';
import { localItem } from './test-support/records';

interface StandInQueue {
  enqueue(source: NodeQueueEntry['source'], localTaskID: string): NodeQueueEntry;
  setPaused(paused: boolean, expectedVersion: number): void;
  control(entryID: string, options: { action: string; expectedVersion: number; expectedQueueVersion: number; reason?: string }): NodeQueueEntry;
  snapshot(): { version: number; entries: NodeQueueEntry[] };
}
type StandInQueueClass = new (stateOf: () => object, now: () => string) => StandInQueue;

const nodeQueuePath = fileURLToPath(new URL('../../../service/store/node-queue.mjs', import.meta.url));
const { NodeQueue } = (await import(/* @vite-ignore */ nodeQueuePath)) as { NodeQueue: StandInQueueClass };

const TASK_ID = '7d4f0a52-1b7e-4c1a-9d5e-3f2a6b8c9d01';

describe('the stand-in node queue through the page dispatch status', () => {
  it('shows a paused wait, a held entry and the owner’s own rejection reason', () => {
    const state = { version: 1, paused: false, entries: [] };
    const queue = new NodeQueue(() => state, () => '2026-01-01T00:00:00.000Z');
    const read = () => {
      const entry = (JSON.parse(JSON.stringify(queue.snapshot())) as { entries: NodeQueueEntry[] }).entries[0]!;
      const status = conversationDispatchStatus(localItem({ id: TASK_ID, state: 'ready', sessionID: '' }), {
        queueEntry: entry,
        connected: true,
        queueConfirmed: true,
      });
      return { entry, shown: status && [status.label, status.detail, status.tone] };
    };
    const control = (action: string, reason?: string) => {
      const { entry } = read();
      queue.control(entry.id, { action, expectedVersion: entry.version, expectedQueueVersion: queue.snapshot().version, reason });
    };

    queue.setPaused(true, 1);
    queue.enqueue({ kind: 'remote', remoteTaskID: 'remote-1' }, TASK_ID);
    expect(read().shown).toEqual(['本机已入队', '当前候选第 1 位 · Node 队列已暂停后续启动', 'waiting']);

    control('hold');
    expect(read().shown).toEqual(['本机已暂缓', '此项工作已暂缓', 'waiting']);

    control('reject', '  这台机器本周在跑渲染  ');
    const rejected = read();
    expect(rejected.shown).toEqual(['本机已拒绝执行', '这台机器本周在跑渲染', 'ended']);
    expect(rejected.entry.endReason).toEqual({ code: 'rejected', message: '这台机器本周在跑渲染' });
  });
});
