import { describe, expect, it } from 'vitest';

import type { ExecutionApproval } from '../../records/task';
import { item, localItem, localNode, nodeID, stepWith, uuid, workflow } from '../records/test-support/records';
import { summarizeActivity } from './activity-summary';
import { buildActivityJourney, stageStateOf } from './journey';
import { collectTransfers, growingTransfers, groupTransfers, type FileTransfer, type RouteFilesState } from './transfers';

const peer = nodeID('P');
const approval: ExecutionApproval = { id: 'a1', permission: 'bash', metadata: {}, patterns: [] };

function transfer(overrides: Partial<FileTransfer> = {}): FileTransfer {
  return {
    key: 'k1',
    route: { scope: 'local', taskID: uuid(900) },
    fileID: 'f1',
    name: 'a.txt',
    total: 12,
    bytes: 12,
    fresh: true,
    peerNodeID: peer,
    direction: 'send',
    state: 'complete',
    ...overrides,
  };
}

describe('stage states of record states', () => {
  it.each([
    ['running', 'active'],
    ['review', 'complete'],
    ['accepted', 'complete'],
    ['failed', 'failed'],
    ['expired', 'stopped'],
    ['interrupted', 'unknown'],
    ['', 'unknown'],
    ['waiting_approval', 'waiting'],
  ])('%s gives %s', (state, stage) => expect(stageStateOf(state)).toBe(stage));
});

describe('conversation journeys', () => {
  const journeyOf = (conversation: ReturnType<typeof item>, fresh = true, historical = false) =>
    buildActivityJourney({ conversationKey: conversation.key, localNodeID: localNode, conversation, transfers: [], fresh, historical });

  it('gives an interrupted local task an unknown stage', () => {
    expect(journeyOf(localItem({ state: 'interrupted' })).stages[0]?.state).toBe('unknown');
  });

  it.each([
    ['without open requests', {}, true],
    ['with an open approval', { approvals: [approval] }, false],
    ['with an open question', { questions: [{ id: 'q', questions: [] }] }, false],
  ])('settles a task in review only %s', (_name, extra, settles) => {
    const journey = journeyOf(localItem({ state: 'review', ...extra }));
    expect(journey.completed).toBe(true);
    expect(journey.canSettle).toBe(settles);
  });

  it('makes current stages unknown while not fresh, and a historical journey keeps its states', () => {
    const running = localItem({ state: 'running' });
    expect(journeyOf(running, false).stages.map((stage) => stage.state)).toEqual(['unknown']);
    expect(journeyOf(running, false, true).stages.map((stage) => stage.state)).toEqual(['active']);
    expect(journeyOf(running).devices).toEqual([{ id: localNode, local: true, executing: true }]);
  });
});

describe('workflow journeys', () => {
  const completedWith = (phase: string) =>
    workflow({
      state: 'completed',
      steps: [stepWith('s1', [{ nodeID: localNode, executionID: uuid(901) }, { nodeID: peer, executionID: uuid(902), kind: 'remote' }])],
      handoffs: [{ id: 'h1', stepID: 's1', fromAttempt: 1, toAttempt: 2, fromNodeID: localNode, toNodeID: peer, phase, reason: '' }],
    });
  const journeyOf = (value: ReturnType<typeof workflow>, extra: { transfers?: FileTransfer[] } = {}) =>
    buildActivityJourney({ conversationKey: `workflow:${value.id}`, localNodeID: localNode, workflow: value, transfers: extra.transfers ?? [] });

  it('cannot settle a completed workflow whose handoff is still blocked', () => {
    const blocked = journeyOf(completedWith('blocked'));
    expect(blocked.canSettle).toBe(false);
    expect(blocked.stages.find((stage) => stage.kind === 'handoff')?.state).toBe('failed');
    const done = journeyOf(completedWith('completed'));
    expect(done.canSettle).toBe(true);
    expect(done.handoffCount).toBe(1);
  });

  it('treats a handoff between attempts on other devices as unknown', () => {
    const value = completedWith('completed');
    value.handoffs[0] = { ...value.handoffs[0]!, fromNodeID: nodeID('X') };
    const stage = journeyOf(value).stages.find((each) => each.kind === 'handoff');
    expect(stage).toMatchObject({ state: 'unknown', fromNodeID: null, toNodeID: null });
  });

  it('changes the key when a new round begins', () => {
    const first = workflow({ steps: [stepWith('s1', [{ phase: 'running' }], { state: 'running' })] });
    const second = { ...first, roundRequestID: uuid(200), steps: [stepWith('s1', [{ phase: 'running', executionID: uuid(950) }], { state: 'running' })] };
    expect(journeyOf(first).key).not.toBe(journeyOf(second).key);
    expect(journeyOf(first).key).toBe(journeyOf({ ...first, version: 9 }).key);
  });

  it('makes a group of a file complete at 10 of 12 bytes unknown, which keeps the journey from settling', () => {
    const value = workflow({ state: 'completed', steps: [stepWith('s1', [{ executionID: uuid(900) }])] });
    const journey = journeyOf(value, { transfers: [transfer({ bytes: 10 })] });
    expect(journey.groups.map((group) => group.state)).toEqual(['unknown']);
    expect(journey.connections).toHaveLength(1);
    expect(journey.canSettle).toBe(false);
    expect(journeyOf(value, { transfers: [transfer()] }).canSettle).toBe(true);
  });

  it('orders stages as executions, handoffs, transfers and lists this device first', () => {
    const journey = journeyOf(completedWith('completed'), { transfers: [transfer({ route: { scope: 'remote', taskID: uuid(902) } })] });
    expect(journey.stages.map((stage) => stage.kind)).toEqual(['execution', 'execution', 'handoff', 'transfer']);
    expect(journey.devices.map((device) => device.id)).toEqual([localNode, peer]);
  });

});

describe('transfers', () => {
  const files = (state: Partial<RouteFilesState>): RouteFilesState => ({
    route: { scope: 'local', taskID: 't1' },
    value: {
      inputs: [{ id: 'f1', name: 'in.txt', bytes: 100, state: 'receiving', sourceNodeID: peer, receivedBytes: 140 }],
      results: [{ id: 'f2', name: 'out.txt', bytes: 50, state: 'local', deliveries: [{ peerNodeID: peer, state: 'waiting', bytes: 0 }] }],
      canSave: false,
      canPublish: false,
      canRetry: false,
    },
    fresh: true,
    loading: false,
    error: null,
    revision: 1,
    ...state,
  });

  it('collects receiving and sending transfers with bytes kept within the size', () => {
    const transfers = collectTransfers([files({})]);
    expect(transfers.map((each) => [each.key, each.direction, each.bytes])).toEqual([
      [`local:t1:inputs:f1:receive:${peer}`, 'receive', 100],
      [`local:t1:results:f2:send:${peer}`, 'send', 0],
    ]);
  });

  it('summarises transfers into the detail, tone and label', () => {
    const summary = summarizeActivity({ label: '已完成', tone: 'settled', files: [files({})], attentionCount: 0, executionCount: 0 });
    expect(summary).toMatchObject({ tone: 'active', label: '正在传输文件', detail: '1 项传输 · 1 项等待传输' });
    const stale = summarizeActivity({ label: '已完成', tone: 'settled', files: [files({ fresh: false })], attentionCount: 2, executionCount: 2 });
    expect(stale).toMatchObject({ tone: 'attention', label: '文件状态待更新', detail: '2 项待处理 · 2 项执行 · 文件状态待更新' });
  });

  it('counts as growing only fresh moving transfers with more bytes and the same size', () => {
    const before = [transfer({ state: 'sending', bytes: 4 }), transfer({ key: 'k2', state: 'sending', bytes: 4 }), transfer({ key: 'k3', state: 'sending', bytes: 4 })];
    const after = [transfer({ state: 'sending', bytes: 8 }), transfer({ key: 'k2', state: 'sending', bytes: 8, total: 20 }), transfer({ key: 'k3', state: 'sending', bytes: 8, fresh: false })];
    expect(growingTransfers(before, after).map((each) => each.key)).toEqual(['k1']);
  });

  it('groups per route, peer and direction; a historical group keeps its own freshness', () => {
    const stale = transfer({ key: 'k2', fresh: false });
    const current = groupTransfers([transfer(), stale], localNode, { fresh: true, historical: false });
    expect(current).toHaveLength(1);
    expect(current[0]).toMatchObject({ fileCount: 2, fromNodeID: localNode, toNodeID: peer, state: 'unknown', fresh: false });
    const past = groupTransfers([transfer()], localNode, { fresh: false, historical: true });
    expect(past[0]?.state).toBe('complete');
  });
});

describe('identity', () => {
  it('is stable and spread over the six colours', () => {
    const indexes = new Set(Array.from({ length: 60 }, (_, n) => buildActivityJourney({ conversationKey: `workflow:${uuid(n)}`, localNodeID: null, transfers: [] }).identityIndex));
    expect(indexes.size).toBe(6);
  });
});
