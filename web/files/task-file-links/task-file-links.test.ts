import { describe, expect, it } from 'vitest';

import type { TaskFile, TransferSnapshot } from '../../records/task-files';
import { deliveryTexts, fileStateText } from './file-details';
import { recoveryPlan } from './TaskFileRecovery';
import { taskFileMenu } from './TaskFileRow';

const file = (id: string, state: string, extra: Partial<TaskFile> = {}): TaskFile => ({ id, name: `${id}.txt`, bytes: 200, state, ...extra });
const snapshot = (scope: string, taskID: string, change: Partial<TransferSnapshot> & { results?: TaskFile[]; inputs?: TaskFile[] }): TransferSnapshot => ({
  route: { scope, taskID },
  value: { inputs: change.inputs ?? [], results: change.results ?? [], canSave: true, canPublish: false, canRetry: true },
  loading: false,
  fresh: change.fresh ?? true,
  error: change.error ?? null,
  revision: 1,
});

describe('the task-file menu', () => {
  it.each([
    ['a ready file in a browser', true, false, false, { open: true, reveal: true, save: false, copy: true }, '请在桌面端操作本机文件。'],
    ['a file still receiving', false, false, true, { open: true, reveal: true, save: true, copy: true }, '文件完整接收后可操作。'],
    ['a ready file in the desktop', true, false, true, { open: false, reveal: false, save: false, copy: false }, undefined],
    ['a busy panel', true, true, true, { open: true, reveal: true, save: true, copy: true }, undefined],
  ])('%s', (_case, ready, busy, desktop, disabled, hint) => {
    const menu = taskFileMenu(ready, busy, desktop);
    expect(Object.fromEntries(menu.map((entry) => [entry.id, entry.disabled]))).toEqual(disabled);
    expect(menu.find((entry) => entry.id === 'open')?.hint).toBe(hint);
    expect(menu.find((entry) => entry.id === 'save')?.hint).toBeUndefined();
  });
});

describe('file transfer texts', () => {
  it.each([
    [file('a', 'remote'), '保留在远端'],
    [file('a', 'failed'), '接收失败'],
    [file('a', 'receiving', { receivedBytes: 1 }), '接收 1%'],
    [file('a', 'receiving', { receivedBytes: 101 }), '接收 51%'],
    [file('a', 'complete'), null],
  ])('%j reads %j', (entry, text) => expect(fileStateText(entry)).toBe(text));

  it('lists every delivery that is not complete, with its error', () => {
    const entry = file('a', 'complete', {
      deliveries: [
        { peerNodeID: 'p1', state: 'complete', bytes: 200 },
        { peerNodeID: 'p2', state: 'sending', bytes: 50 },
        { peerNodeID: 'p3', state: 'failed', bytes: 0, error: 'peer offline' },
        { peerNodeID: 'p4', state: 'waiting', bytes: 0 },
      ],
    });
    expect(deliveryTexts(entry)).toEqual(['发送 25%', '传输失败 (peer offline)', '等待传输']);
  });
});

describe('the recovery plan', () => {
  const failedDelivery = file('d', 'complete', { deliveries: [{ peerNodeID: 'p', state: 'failed', bytes: 0 }] });

  it('offers a refresh while any state is stale, even when retries are possible', () => {
    const plan = recoveryPlan([snapshot('local', 'a', { results: [failedDelivery] }), snapshot('local', 'b', { fresh: false })]);
    expect(plan.stale).toBe(true);
    expect(plan.retryRoutes).toEqual([{ scope: 'local', taskID: 'a' }]);
  });

  it('retries failed deliveries, retrieves failed remote results, and leaves the rest to the sender', () => {
    const plan = recoveryPlan([
      snapshot('local', 'a', { results: [failedDelivery] }),
      snapshot('remote', 'b', { results: [file('r', 'failed', { sourceNodeID: 'peer' })] }),
      snapshot('local', 'c', { inputs: [file('i', 'failed')] }),
    ]);
    expect(plan).toEqual({
      stale: false,
      retryRoutes: [{ scope: 'local', taskID: 'a' }],
      retrievals: [{ route: { scope: 'remote', taskID: 'b' }, fileID: 'r' }],
      senderMustRetry: true,
    });
  });
});
