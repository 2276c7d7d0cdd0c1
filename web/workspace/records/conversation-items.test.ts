import { describe, expect, it } from 'vitest';

import { buildConversationItems } from './conversation-items';
import { hasReadyPeer, filterConversationItems, trustedPeerNodes } from './conversation-filter';
import { workflowRoundFiles } from './round-files';
import {
  brainTask,
  item,
  localNode,
  makeBootstrap,
  makeTask,
  network,
  nodeID,
  remoteTask,
  step,
  stepWith,
  uuid,
  workflow,
} from './test-support/records';

const keys = (bootstrap: ReturnType<typeof makeBootstrap>) => buildConversationItems(bootstrap).map((each) => each.key);

describe('buildConversationItems', () => {
  it("shows a step's local task only inside its workflow, unless another device sent it", () => {
    const stepTask = makeTask({ id: uuid(11) });
    const sentHere = makeTask({ id: uuid(12), remoteOrigin: { ownerNodeID: nodeID('P'), remoteTaskID: uuid(13) } });
    const plain = makeTask({ id: uuid(14) });
    const flow = workflow({
      steps: [stepWith('a', [{ executionID: uuid(11) }]), stepWith('b', [{ executionID: uuid(12) }])],
    });
    const items = buildConversationItems(makeBootstrap({ tasks: [stepTask, sentHere, plain], workflows: [flow] }));
    expect(items.map((each) => each.key).sort()).toEqual(
      [`workflow:${flow.id}`, `local:${uuid(12)}`, `local:${uuid(14)}`].sort(),
    );
    const incoming = items.find((each) => each.key === `local:${uuid(12)}`)!;
    expect(incoming).toMatchObject({ sourceNodeID: nodeID('P'), incoming: true });
  });

  it('finds step executions of earlier rounds too', () => {
    const flow = workflow({
      rounds: [{ requestID: uuid(5), description: '', planVersion: 1, planner: step('p'), steps: [stepWith('old', [{ executionID: uuid(21) }])] }],
    });
    expect(keys(makeBootstrap({ tasks: [makeTask({ id: uuid(21) })], workflows: [flow] }))).toEqual([`workflow:${flow.id}`]);
  });

  it('sorts by last change, newest first, and ties by key', () => {
    const at = (n: number) => `2025-01-0${n}T00:00:00.000Z`;
    const tasks = [
      makeTask({ id: uuid(3), updatedAt: at(1) }),
      makeTask({ id: uuid(2), updatedAt: at(2) }),
      makeTask({ id: uuid(1), updatedAt: at(2) }),
    ];
    expect(keys(makeBootstrap({ tasks }))).toEqual([`local:${uuid(1)}`, `local:${uuid(2)}`, `local:${uuid(3)}`]);
  });

  it('folds the remote tasks of a Brain task into the Brain item', () => {
    const brain = brainTask({ id: uuid(70), executionID: uuid(50) });
    const execution = remoteTask({ id: uuid(50), brainTaskID: uuid(70), localTaskID: uuid(60) });
    const carried = makeTask({ id: uuid(60), updatedAt: '2025-02-01T00:00:00.000Z' });
    const items = buildConversationItems(
      makeBootstrap({ tasks: [carried], network: network({ brainTasks: [brain], remoteTasks: [execution] }) }),
    );
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({
      key: `brain:${uuid(70)}`,
      remote: execution,
      localTask: carried,
      updatedAt: carried.updatedAt,
      attempts: [execution],
      incoming: false,
    });
  });

  it('makes one Brain item of remote tasks whose Brain task the snapshot does not list', () => {
    const older = remoteTask({ id: uuid(51), brainTaskID: uuid(71), title: 'older', createdAt: '2025-01-01T00:00:00.000Z', direction: 'incoming', ownerNodeID: nodeID('P') });
    const newer = remoteTask({ id: uuid(52), brainTaskID: uuid(71), title: 'newer', createdAt: '2025-01-03T00:00:00.000Z', direction: 'incoming', ownerNodeID: nodeID('P') });
    const items = buildConversationItems(makeBootstrap({ network: network({ remoteTasks: [newer, older] }) }));
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({
      key: `brain:${uuid(71)}`,
      title: 'newer',
      createdAt: older.createdAt,
      incoming: true,
      attempts: [older, newer],
    });
  });

  it("leaves out an outgoing remote task that runs a workflow step and lists it among the workflow's attempts", () => {
    const execution = remoteTask({ id: uuid(53) });
    const flow = workflow({ steps: [stepWith('a', [{ kind: 'remote', executionID: uuid(53) }])] });
    const items = buildConversationItems(makeBootstrap({ workflows: [flow], network: network({ remoteTasks: [execution] }) }));
    expect(items.map((each) => each.key)).toEqual([`workflow:${flow.id}`]);
    expect(items[0]!.attempts).toEqual([execution]);
  });

  it('marks a workflow that waits for the user', () => {
    const waiting = makeTask({ id: uuid(31), state: 'waiting_input' });
    const runningStep = (executionID: string, phase = 'running') =>
      stepWith('a', [{ executionID, phase }], { state: 'running' });
    const attention = (flow: ReturnType<typeof workflow>) =>
      buildConversationItems(makeBootstrap({ tasks: [waiting], workflows: [flow] })).find((each) => each.workflow)!
        .workflowAttention;
    expect(attention(workflow({ steps: [runningStep(uuid(31))] }))).toBe(true);
    expect(attention(workflow({ steps: [runningStep(uuid(32), 'unknown')] }))).toBe(true);
    expect(attention(workflow({ pendingConfirmation: { nodeID: localNode, waitingCount: 2 } }))).toBe(true);
    expect(attention(workflow({ steps: [runningStep(uuid(32))] }))).toBe(false);
  });

  it('applies conversation preferences', () => {
    const task = makeTask({ id: uuid(41), title: 'Original' });
    const bootstrap = makeBootstrap({
      tasks: [task, makeTask({ id: uuid(42) })],
      conversationPreferences: { [`local:${uuid(41)}`]: { title: 'Renamed', pinned: true } },
    });
    const [first, second] = buildConversationItems(bootstrap).sort((a, b) => (a.key < b.key ? -1 : 1));
    expect(first).toMatchObject({ title: 'Renamed', pinned: true });
    expect(second!.title).toBe('Task');
    expect('pinned' in second!).toBe(false);
    const emptyTitle = makeBootstrap({ tasks: [task], conversationPreferences: { [`local:${uuid(41)}`]: { title: '' } } });
    expect(buildConversationItems(emptyTitle)[0]).toMatchObject({ title: 'Original', pinned: false });
  });
});

describe('filterConversationItems', () => {
  const own = item({ key: 'a', title: 'Fix login', description: 'on the SERVER' });
  const incoming = item({ key: 'b', title: 'Report', incoming: true, sourceNodeID: nodeID('P') });
  const names = (id: string) => (id === nodeID('P') ? 'Studio PC' : 'This device');
  const pick = (filter: Parameters<typeof filterConversationItems>[1]) =>
    filterConversationItems([own, incoming], filter, names).map((each) => each.key);

  it.each([
    [{}, ['a', 'b']],
    [{ source: 'incoming' }, ['b']],
    [{ source: 'outgoing' }, ['a']],
    [{ source: 'anything' }, ['a']],
    [{ query: '  studio ' }, ['b']],
    [{ query: 'server' }, ['a']],
    [{ query: 'nothing' }, []],
    [{ status: 'active' as const }, ['a', 'b']],
    [{ status: 'ended' as const }, []],
  ])('keeps for %j the items %j', (filter, expected) => {
    expect(pick(filter)).toEqual(expected);
  });
});

describe('peer devices', () => {
  const node = (letter: string, fields: object) => ({ id: nodeID(letter), name: letter, online: false, channelReady: false, trusted: true, ...fields });

  it('lists the trusted other devices, online ones first, then by name', () => {
    const paired = [node('C', {}), node('B', { online: true }), node('A', {}), node('X', { trusted: false }), node('L', { local: true })];
    const bootstrap = makeBootstrap({ network: network({ paired }) });
    expect(trustedPeerNodes(bootstrap).map((each) => each.name)).toEqual(['B', 'A', 'C']);
  });

  it('falls back to trusted nearby devices when nothing is paired', () => {
    const bootstrap = makeBootstrap({ network: network({ nearby: [node('N', {}), node('M', { trusted: false })] }) });
    expect(trustedPeerNodes(bootstrap).map((each) => each.name)).toEqual(['N']);
  });

  it('needs an online device with a ready channel to take work', () => {
    expect(hasReadyPeer([node('A', { online: true })])).toBe(false);
    expect(hasReadyPeer([node('A', { online: true, channelReady: true })])).toBe(true);
  });
});

describe('workflowRoundFiles', () => {
  it('groups the output files by round and shows a file group only in its first round', () => {
    const file = (id: string) => ({ id });
    const shared = { executionID: uuid(81), outputFiles: [file('f1')] };
    const flow = workflow({
      description: '  Second request\nwith more lines',
      rounds: [
        { requestID: uuid(6), description: 'First', planVersion: 1, planner: step('p'), steps: [stepWith('a', [shared])] },
      ],
      steps: [stepWith('a', [shared]), stepWith('b', [{ kind: 'remote', executionID: uuid(82), outputFiles: [file('f2'), file('f3')] }])],
    });
    const rounds = workflowRoundFiles(flow);
    expect(rounds.map((each) => [each.label, each.prompt, each.fileCount, each.latest])).toEqual([
      ['第 1 轮', 'First', 1, false],
      ['第 2 轮 · 最新', 'Second request', 2, true],
    ]);
    expect(rounds[1]!.groups).toEqual([
      { key: `remote:${uuid(82)}`, round: 2, stepTitle: 'b', scope: 'remote', taskID: uuid(82), files: [file('f2'), file('f3')] },
    ]);
  });

  it('uses the planner of a round without a plan and cuts the prompt at 60 characters', () => {
    const flow = workflow({
      planVersion: 0,
      description: 'x'.repeat(70),
      planner: stepWith('planner', [{ outputFiles: [{ id: 'plan.md' }] }]),
    });
    const [only] = workflowRoundFiles(flow);
    expect(only).toMatchObject({ label: '第 1 轮', fileCount: 1, latest: true });
    expect(only!.prompt).toHaveLength(60);
  });
});
