import { describe, expect, it } from 'vitest';

import type { ConversationItem } from './conversation-items';
import { conversationDispatchStatus, type DispatchContext } from './dispatch-status';
import { brainTask, item, localItem, makeTask, queueEntry, remoteTask } from './test-support/records';

const online: DispatchContext = { connected: true, queueConfirmed: true };
const pick = (conversation: ConversationItem, context: Partial<DispatchContext> = {}) => {
  const status = conversationDispatchStatus(conversation, { ...online, ...context });
  return status && [status.label, status.detail, status.tone];
};
const remoteItem = (fields: Parameters<typeof remoteTask>[0], extra: Partial<ConversationItem> = {}) =>
  item({ remote: remoteTask(fields), ...extra });

describe('conversation dispatch status, rule by rule', () => {
  it.each<[string, ConversationItem, Partial<DispatchContext>, [string, string, string] | null]>([
    [
      '1: this device refused the work before it ran',
      localItem({ state: 'ready', sessionID: '' }),
      { queueEntry: queueEntry({ state: 'ended', endReason: { code: 'rejected', message: 'no disk' } }) },
      ['本机已拒绝执行', 'no disk', 'ended'],
    ],
    [
      '2: a Brain task finished before anything started here',
      item({ brainTask: brainTask({ status: 'completed' }) }),
      {},
      ['已完成', '原 Brain 保留任务与执行历史。', 'ended'],
    ],
    [
      '2: with the Brain summary',
      item({ brainTask: brainTask({ status: 'failed', executionSummary: 'out of memory' }) }),
      {},
      ['执行失败', 'out of memory', 'ended'],
    ],
    [
      '3: a declined delivery with a rejected receipt',
      remoteItem({ status: 'declined', queueReceipt: { state: 'rejected', position: null, reason: 'busy all week', updatedAt: 'T' } }),
      {},
      ['Node 未接受执行', 'busy all week', 'ended'],
    ],
    [
      '3: an expired delivery with a held receipt',
      remoteItem({ status: 'expired', queueReceipt: { state: 'held', position: null, reason: 'slot', updatedAt: 'T' } }),
      {},
      ['投递已过期', '等待执行槽位', 'ended'],
    ],
    ['4: a stopped execution', localItem({ state: 'stopped' }), {}, ['已停止', '保留原执行记录与结果。', 'ended']],
    [
      '5: a queue entry that ended for a task from another device',
      localItem({ state: 'running', remoteOrigin: { ownerNodeID: 'x', remoteTaskID: 'y' } }),
      { queueEntry: queueEntry({ state: 'ended', endReason: { code: 'cancelled' } }) },
      ['发起方已取消', '原任务和执行记录继续保留。', 'ended'],
    ],
    [
      '5: a queue entry that ended without a reason',
      localItem({ state: 'ready' }),
      { queueEntry: queueEntry({ state: 'ended' }) },
      ['本机队列项已结束', '原任务和执行记录继续保留。', 'ended'],
    ],
    [
      '6: a plain local task keeps running although its entry ended as completed',
      localItem({ state: 'running' }),
      { queueEntry: queueEntry({ state: 'ended', endReason: { code: 'completed' } }) },
      ['执行中', '已收到实际执行状态。', 'working'],
    ],
    ['6: an interrupted task', localItem({ state: 'interrupted' }), {}, ['执行中断', '结果待确认，执行槽继续保留，不自动重新执行。', 'working']],
    ['6: a Brain task that runs', item({ brainTask: brainTask({ status: 'running' }) }), {}, ['执行中', '原 Brain 已收到实际执行状态。', 'working']],
    [
      '6: a local task held in this queue',
      localItem({ state: 'ready' }),
      { queueEntry: queueEntry({ state: 'held', blockReason: 'model_unavailable' }) },
      ['本机已暂缓', '等待可用模型', 'waiting'],
    ],
    [
      '6: a target receipt',
      remoteItem({ queueReceipt: { state: 'admitted', position: null, updatedAt: 'T' } }),
      {},
      ['已获执行槽', '执行条件由目标 Node 再次核对，状态以实际执行记录为准', 'working'],
    ],
    ['6: a delivered task', remoteItem({ executionSequence: 2 }), {}, ['对端已接收', '对端未提供队列信息，当前排位未知。', 'waiting']],
    ['6: a task being sent', remoteItem({ deliveryPending: true }), {}, ['正在发送', '本机已保存投递，等待目标 Node 确认。', 'neutral']],
    ['6: a task only saved here', remoteItem({}), {}, ['本机已保存', '尚未收到目标 Node 的收件确认。', 'neutral']],
    [
      '6: a Brain task waiting for a worker',
      item({ brainTask: brainTask({ status: 'queued' }) }),
      {},
      ['原 Brain 已接收', '等待原 Brain 分配合法 Worker；尚未进入某个 Node 的执行队列。', 'waiting'],
    ],
    ['6: a Brain task being sent', item({ brainTask: brainTask({ status: 'submitting' }) }), {}, ['正在发送到 Brain', '等待执行 Node 的队列回执，当前排位未知。', 'waiting']],
    ['6: nothing to tell', localItem({ state: 'ready' }), {}, null],
  ])('%s', (_name, conversation, context, expected) => {
    expect(pick(conversation, context)).toEqual(expected);
  });
});

describe('conversation dispatch status edge cases', () => {
  it('reads an unknown delivery as being confirmed even while connected', () => {
    const status = conversationDispatchStatus(remoteItem({ transmissionState: 'transmission_unknown' }), online);
    expect(status).toMatchObject({ label: '投递状态待确认', detail: '正在核对原投递，不会改派到其他 Node。', syncing: true, tone: 'neutral' });
  });

  it('shows the position from this device queue entry', () => {
    const status = conversationDispatchStatus(localItem({ state: 'ready' }), {
      ...online,
      queueEntry: queueEntry({ state: 'waiting', position: 3, updatedAt: '2025-03-03T00:00:00.000Z' }),
    });
    expect(status).toEqual({
      label: '本机已入队',
      detail: '当前候选第 3 位',
      position: 3,
      updatedAt: '2025-03-03T00:00:00.000Z',
      syncing: false,
      tone: 'waiting',
    });
  });

  it('says the status is being confirmed while disconnected, with the last known label and detail', () => {
    const status = conversationDispatchStatus(localItem({ state: 'running' }), { connected: false, queueConfirmed: true });
    expect(status).toMatchObject({
      label: '正在确认状态',
      detail: '上次确认：执行中 · 已收到实际执行状态。',
      position: null,
      syncing: true,
      tone: 'neutral',
    });
  });

  it('says so too when the queue reading failed while an entry exists', () => {
    const status = conversationDispatchStatus(localItem({ state: 'ready' }), {
      connected: true,
      queueConfirmed: false,
      queueEntry: queueEntry({ position: 2 }),
    });
    expect(status).toMatchObject({ label: '正在确认状态', detail: '上次确认：本机已入队 · 当前候选第 2 位', position: null });
  });

  it('shows a rejected receipt unchanged even while disconnected', () => {
    const rejected = remoteItem({ queueReceipt: { state: 'rejected', position: null, reason: 'no GPU', updatedAt: 'R' } });
    expect(conversationDispatchStatus(rejected, { connected: false, queueConfirmed: false })).toEqual({
      label: '目标 Node 已拒绝执行',
      detail: 'no GPU',
      position: null,
      updatedAt: 'R',
      syncing: false,
      tone: 'ended',
    });
  });

  it('never rewrites an ended status', () => {
    expect(pick(localItem({ state: 'failed' }), { connected: false })).toEqual(['执行失败', '保留原执行记录与结果。', 'ended']);
  });

  it('takes the time of the remote task, else of the Brain task, else of the item', () => {
    const at = (conversation: ConversationItem) => conversationDispatchStatus(conversation, online)?.updatedAt;
    expect(at(remoteItem({ updatedAt: 'remote' }, { brainTask: brainTask({ updatedAt: 'brain' }) }))).toBe('remote');
    expect(at(item({ brainTask: brainTask({ updatedAt: 'brain' }) }))).toBe('brain');
    expect(at(item({ localTask: makeTask({ state: 'running' }), updatedAt: 'item' }))).toBe('item');
  });
});
