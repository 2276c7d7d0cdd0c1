// What the person chose is what happens: a refused approval is never carried out nor reported
// done, here, in a workflow's step or on a paired device; an answered question is taken up by the
// next reply; and a stopped run on a paired device leaves nothing waiting for the next one.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { makeAttempt, makeMessage, makeRemoteTask, makeStep, makeTask, makeWorkflow } from '../store/records.mjs';
import { snapshotWhen, startTestServer, TestClient } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const PEER_ID = 'PeerPeerPeerPeerPeerPeerPeer0001';
const FAST = { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 80, remoteRunMs: 10 };
const LIVE = ['ready', 'running', 'waiting_approval', 'waiting_input', 'stopping'];
const COMMAND = 'npm run db:migrate -- --env test';
const migrate = () => ({ id: 'a1', permission: 'bash', metadata: { command: COMMAND }, patterns: ['npm run db:migrate *'] });
const publish = () => ({
  id: 'q1',
  questions: [{ question: 'API 文档发布到哪里？', options: [{ label: '项目 Wiki', description: '团队成员都能看到' }, { label: '内部文档站', description: '需要重新部署' }] }],
});
const peer = {
  id: PEER_ID, name: '构建服务器', local: false, online: true, trusted: true, verified: true, channelReady: true,
  nodeQueue: { sampledAt: '2026-01-01T00:00:00.000Z', waitingCount: 0, paused: false, health: 'idle' },
};

/** A task of the owner's, waiting as the demonstration's do: its request and the reply so far. */
function seededTask(overrides = {}) {
  const requestID = randomUUID();
  const atMs = Date.now() - 60_000;
  const task = makeTask({
    title: '迁移测试数据库的表结构', description: '给测试数据库加上 orders.archived_at 列，并迁移已有数据。', state: 'ready',
    creatorID: OWNER.id, sessionID: 'ses_1', runAfter: 1, atMs,
    messages: [
      makeMessage({ role: 'user', text: '给测试数据库加上 orders.archived_at 列，并迁移已有数据。', requestID, createdMs: atMs }),
      makeMessage({ role: 'assistant', text: '迁移脚本已写好，执行前需要你确认要运行的命令。', requestID, createdMs: atMs + 1_000 }),
    ],
  });
  return Object.assign(task, overrides);
}

/** A remote task of this device's that the paired device runs and that waits for an approval. */
function waitingRemote(overrides = {}) {
  const remote = makeRemoteTask({ title: '迁移构建服务器的测试库', description: '迁移测试库', ownerNodeID: null, targetNodeID: PEER_ID, atMs: Date.now() - 60_000 });
  return Object.assign(remote, {
    status: 'accepted', deliveryPending: false, transmissionState: 'delivered', executionSequence: 1, executionState: 'waiting_approval',
    remoteApprovals: [migrate()], ...overrides,
  });
}

/** A workflow whose only step runs `attempt` and waits for what that execution asks. */
function waitingWorkflow(attempt) {
  const workflow = makeWorkflow({ title: '迁移并验证测试库', state: 'running', planVersion: 1, creatorID: OWNER.id, atMs: Date.now() - 60_000 });
  workflow.planner = makeStep({ id: 'planner', title: '规划任务', state: 'completed' });
  workflow.steps = [
    makeStep({ id: 's1', title: '迁移测试库', state: 'running', attempts: [attempt] }),
    makeStep({ id: 's2', title: '验证迁移结果', state: 'waiting', dependsOn: ['s1'] }),
  ];
  return workflow;
}

async function signedIn(scenario, engine = FAST) {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], engine, ...scenario } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  const stream = await client.openEvents();
  /** Answers what `find` finds in the snapshot, once it finds something. */
  const when = async (find) => find(await snapshotWhen(client, stream, find));
  // The first check of the attention centre sets what is already known.
  assert.equal((await client.api('/attention/check', {})).status, 200);
  return { client, when };
}

const taskIn = (snapshot, id) => snapshot.tasks.find((task) => task.id === id);
const remoteIn = (snapshot, id) => snapshot.network.remoteTasks.find((remote) => remote.id === id);
const remoteAnswer = (client, remote, action) =>
  client.api(`/network/tasks/${remote.id}/control`, { expectedExecutionSequence: remote.executionSequence, action, confirmed: true });

async function nothingCompleted(client) {
  const { items, notifications } = (await client.api('/attention/check', {})).json;
  assert.deepEqual(items.filter((item) => item.kind === 'completed'), []);
  assert.deepEqual(notifications.filter((each) => each.kind === 'completed'), []);
}

// The deadlines only catch a hung test.
describe('a refused approval', { timeout: 60_000 }, () => {
  const localRuns = [
    { name: 'left waiting by an earlier run', task: { state: 'waiting_approval', approvals: [migrate()] }, start: async () => {} },
    {
      name: 'arriving while the run streams',
      task: { approvals: [migrate()] },
      start: async (client, id, when) => {
        assert.equal((await client.api(`/tasks/${id}/run`, { confirmed: true })).status, 200);
        await when((snapshot) => taskIn(snapshot, id).state === 'waiting_approval');
      },
    },
  ];

  for (const run of localRuns) {
    test(`${run.name}: the run ends stopped without it, its reply names what was not run, and nothing is completed`, async () => {
      const task = seededTask(run.task);
      const { client, when } = await signedIn({ records: { tasks: [task] } });
      await run.start(client, task.id, when);
      assert.equal((await client.api(`/tasks/${task.id}/permissions/a1`, { reply: 'reject' })).status, 200);
      const ended = await when((snapshot) => !LIVE.includes(taskIn(snapshot, task.id).state) && taskIn(snapshot, task.id));
      assert.deepEqual([ended.state, ended.approvals, ended.questions], ['stopped', [], []]);
      const reply = ended.messages.at(-1);
      assert.equal(reply.role, 'assistant');
      assert.ok(reply.text.includes(`bash「${COMMAND}」`) && reply.text.includes('没有执行'), reply.text);
      assert.ok(Number.isFinite(reply.timing.completed));
      assert.ok(!reply.text.includes('运行了相关检查'), 'the reply does not report the work done');
      const { activities } = (await client.api(`/tasks/${task.id}`)).json;
      assert.deepEqual(activities.map((activity) => activity.text), ['bash: 拒绝']);
      // Nothing happens later either: the run stays stopped, and it may go to the recycle bin.
      await new Promise((resolve) => setTimeout(resolve, 50));
      assert.equal((await client.api(`/tasks/${task.id}`)).json.task.state, 'stopped');
      await nothingCompleted(client);
      assert.equal((await client.api('/history/trash', { key: `local:${task.id}` })).status, 200);
    });
  }

  test('of a paired device\'s task is passed on, and its execution ends stopped naming what was not run', async () => {
    const remote = waitingRemote();
    const { client, when } = await signedIn({ records: { network: { paired: [peer], remoteTasks: [remote] } } });
    assert.equal((await remoteAnswer(client, remote, { kind: 'permission', requestID: 'a1', reply: 'reject' })).status, 200);
    const ended = await when((snapshot) => !remoteIn(snapshot, remote.id).controlPending && remoteIn(snapshot, remote.id));
    assert.deepEqual([ended.executionState, ended.remoteApprovals], ['stopped', []]);
    assert.ok(ended.executionSummary.includes(`bash「${COMMAND}」`), ended.executionSummary);
  });

  const steps = [
    {
      name: 'on this device',
      records: () => {
        const task = seededTask({ state: 'waiting_approval', approvals: [migrate()] });
        const workflow = waitingWorkflow(makeAttempt({ executionID: task.id, nodeID: null, phase: 'running', atMs: Date.now() }));
        task.collaboration = { workflowID: workflow.id };
        return {
          records: { tasks: [task], workflows: [workflow] },
          refuse: (client) => client.api(`/tasks/${task.id}/permissions/a1`, { reply: 'reject' }),
          settled: (snapshot) => !LIVE.includes(taskIn(snapshot, task.id).state),
        };
      },
    },
    {
      name: 'on the paired device',
      records: () => {
        const remote = waitingRemote();
        const attempt = makeAttempt({ executionID: remote.id, nodeID: PEER_ID, phase: 'running', atMs: Date.now() });
        attempt.kind = 'remote';
        return {
          records: { workflows: [waitingWorkflow(attempt)], network: { paired: [peer], remoteTasks: [remote] } },
          refuse: (client) => remoteAnswer(client, remote, { kind: 'permission', requestID: 'a1', reply: 'reject' }),
          settled: (snapshot) => !remoteIn(snapshot, remote.id).controlPending,
        };
      },
    },
  ];
  for (const { name, records: make } of steps) {
    test(`of a workflow step's execution ${name} stops the round; it is not reported completed`, async () => {
      const { records, refuse, settled } = make();
      const { client, when } = await signedIn({ records });
      const id = records.workflows[0].id;
      assert.equal((await refuse(client)).status, 200);
      // Once the execution has taken the refusal, its round has ended with it.
      const workflow = await when((snapshot) => settled(snapshot) && snapshot.workflows.find((each) => each.id === id));
      assert.equal(workflow.state, 'stopped');
      assert.deepEqual(workflow.steps.map((step) => step.state), ['cancelled', 'cancelled']);
      assert.deepEqual(workflow.steps[0].attempts.map((attempt) => [attempt.phase, attempt.handled]), [['stopped', true]]);
      await new Promise((resolve) => setTimeout(resolve, 50));
      assert.equal((await client.api('/bootstrap')).json.workflows.find((each) => each.id === id).state, 'stopped');
      await nothingCompleted(client);
    });
  }
});

describe('an answered question', { timeout: 60_000 }, () => {
  const runs = [
    { name: 'left waiting by an earlier run', task: { state: 'waiting_input', questions: [publish()] }, start: async () => {} },
    {
      name: 'arriving while the run streams',
      task: { questions: [publish()] },
      start: async (client, id, when) => {
        assert.equal((await client.api(`/tasks/${id}/run`, { confirmed: true })).status, 200);
        await when((snapshot) => taskIn(snapshot, id).state === 'waiting_input');
      },
    },
  ];
  for (const run of runs) {
    test(`${run.name}: is heard in the reply that follows`, async () => {
      const task = seededTask({ title: '为 API 文档选择发布位置', description: '把新的 API 文档发布出去，先问清楚放在哪里。', ...run.task });
      const { client, when } = await signedIn({ records: { tasks: [task] } });
      await run.start(client, task.id, when);
      assert.equal((await client.api(`/tasks/${task.id}/questions/q1`, { answers: [['项目 Wiki']] })).status, 200);
      const ended = await when((snapshot) => taskIn(snapshot, task.id).state === 'accepted' && taskIn(snapshot, task.id));
      const reply = ended.messages.at(-1);
      assert.equal(reply.role, 'assistant');
      assert.ok(reply.text.includes('API 文档发布到哪里？ 回答：「项目 Wiki」'), reply.text);
      // The answer is the activity's record; no chat message of the person's is made of it.
      assert.deepEqual(ended.messages.filter((message) => message.role === 'user').length, 1);
      assert.deepEqual((await client.api(`/tasks/${task.id}`)).json.activities.map((activity) => activity.text), ['补充信息：项目 Wiki']);
    });
  }
});

describe("a stopped paired device's run", { timeout: 60_000 }, () => {
  test('leaves no approval, question or answer waiting for the run a follow-up starts', async () => {
    const remote = waitingRemote({ remoteQuestions: [publish()] });
    const { client, when } = await signedIn({ records: { network: { paired: [peer], remoteTasks: [remote] } } }, { ...FAST, stepDelayMs: 40 });
    assert.equal((await remoteAnswer(client, remote, { kind: 'permission', requestID: 'a1', reply: 'once' })).status, 200);
    assert.equal((await remoteAnswer(client, remote, { kind: 'stop' })).status, 200);
    const stopped = remoteIn((await client.api('/bootstrap')).json, remote.id);
    assert.deepEqual(
      [stopped.executionState, stopped.remoteApprovals, stopped.remoteQuestions, stopped.controlPending],
      ['stopped', [], [], false],
    );
    assert.equal((await remoteAnswer(client, stopped, { kind: 'supplement', text: '改成只迁移 orders 表' })).status, 200);
    const next = await when((snapshot) => {
      const found = remoteIn(snapshot, remote.id);
      return found.executionSequence === 2 && found.executionState === 'accepted' && found;
    });
    assert.deepEqual([next.remoteApprovals, next.remoteQuestions, next.controlPending], [[], [], false]);
  });
});
