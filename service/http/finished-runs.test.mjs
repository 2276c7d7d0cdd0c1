// How runs end in the stand-in: every finished run is accepted, whether it ran plainly, after an
// approval or an answer, on this device or a paired one; a stop ends what the run still asked. And
// what the person chose is what happens: a refused approval is never carried out nor reported
// done, here, in a workflow's step or on a paired device; an answered question is taken up by the
// reply that follows, here and on a paired device; a stopped or ended run on a paired device
// leaves nothing waiting for the next one.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { makeAttempt, makeMessage, makeRemoteTask, makeStep, makeTask, makeWorkflow } from '../store/records.mjs';
import { startServer } from './server.mjs';
import { snapshotWhen, startTestServer, TestClient } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const PEER_ID = 'PeerPeerPeerPeerPeerPeerPeer0001';
const FAST = { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 80, remoteRunMs: 10 };
const LIVE = ['ready', 'running', 'waiting_approval', 'waiting_input', 'stopping'];
const approval = { id: 'a1', permission: 'bash', metadata: { command: 'ls' } };
const question = { id: 'q1', questions: [{ question: 'Where?', options: [{ label: 'docs' }, { label: 'wiki' }] }] };

function seededTask(overrides = {}) {
  return {
    id: randomUUID(), title: '整理发布说明', description: '整理发布说明', criteria: '', state: 'ready', version: 1, sessionID: 'ses_1', runAfter: 1,
    messages: [], approvals: [], questions: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id, approvalMode: 'ask',
    model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null,
    createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', ...overrides,
  };
}

const peer = {
  id: PEER_ID, name: '构建服务器', local: false, online: true, trusted: true, verified: true, channelReady: true,
  nodeQueue: { sampledAt: '2026-01-01T00:00:00.000Z', waitingCount: 0, paused: false, health: 'idle' },
};

async function signedIn(scenario) {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], engine: FAST, ...scenario } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  const stream = await client.openEvents();
  /** Answers what `find` finds in the snapshot, once it finds something. */
  const when = async (find) => find(await snapshotWhen(client, stream, find));
  return { client, when };
}

const taskIn = (snapshot, id) => snapshot.tasks.find((task) => task.id === id);
// A run has ended, or is held on a request, once a new run has left the states it runs in.
const endedTask = (id, until = LIVE) => (snapshot) => {
  const task = taskIn(snapshot, id);
  return task.runAfter > 1 && !until.includes(task.state) && task;
};
const message = (text) => ({ text, confirmed: true, requestID: randomUUID() });

// The deadlines only catch a hung test.
describe('every finished run is accepted', { timeout: 60_000 }, () => {
  const localRuns = [
    { name: 'a plain follow-up', task: {}, act: (client, id) => client.api(`/tasks/${id}/messages`, message('再检查一次')) },
    { name: 'a run started again', task: { state: 'stopped' }, act: (client, id) => client.api(`/tasks/${id}/run`, { confirmed: true }) },
    { name: 'a seeded approval, approved', task: { state: 'waiting_approval', approvals: [approval] }, act: (client, id) => client.api(`/tasks/${id}/permissions/a1`, { reply: 'once' }) },
    {
      name: 'a seeded approval after the reply so far, approved',
      task: { state: 'waiting_approval', approvals: [approval], messages: waitingTask().messages },
      act: (client, id) => client.api(`/tasks/${id}/permissions/a1`, { reply: 'once' }),
      // The run goes on answering the request it was approved for.
      check: (ended) => assert.equal(new Set(ended.messages.map((each) => each.requestID)).size, 1),
    },
    { name: 'a seeded question, answered', task: { state: 'waiting_input', questions: [question] }, act: (client, id) => client.api(`/tasks/${id}/questions/q1`, { answers: [['docs']] }) },
    {
      name: 'a run held on an approval that arrives, then approved',
      task: { approvals: [approval] },
      act: async (client, id, when) => {
        assert.equal((await client.api(`/tasks/${id}/run`, { confirmed: true })).status, 200);
        await when((snapshot) => taskIn(snapshot, id).state === 'waiting_approval');
        return client.api(`/tasks/${id}/permissions/a1`, { reply: 'once' });
      },
    },
  ];

  for (const run of localRuns) {
    test(`on this device: ${run.name}`, async () => {
      const task = seededTask(run.task);
      const { client, when } = await signedIn({ records: { tasks: [task] } });
      assert.equal((await run.act(client, task.id, when)).status, 200);
      const ended = await when(endedTask(task.id));
      assert.equal(ended.state, 'accepted');
      assert.equal(ended.messages.at(-1).role, 'assistant');
      const unfinished = ended.messages.filter((each) => each.role === 'assistant' && !Number.isFinite(each.timing?.completed));
      assert.deepEqual(unfinished.map((each) => each.text), [], 'a reply of the accepted task still reads as running');
      run.check?.(ended);
    });
  }

  test('on a paired device', async () => {
    const { client, when } = await signedIn({ records: { network: { paired: [peer] } } });
    const created = await client.api('/network/tasks', { title: '回归测试', description: '运行回归测试', targetNodeID: PEER_ID, confirmed: true, requestID: randomUUID() });
    assert.equal(created.status, 200);
    const ended = await when((snapshot) => {
      const remote = snapshot.network.remoteTasks.find((each) => each.id === created.json.id);
      return remote.executionSequence > 0 && !LIVE.includes(remote.executionState) && remote;
    });
    assert.equal(ended.executionState, 'accepted');
  });

  const workflows = [
    { name: 'in a workflow of one step', plan: undefined, remoteRuns: 0 },
    { name: 'in a collaborative workflow, on this device and the paired one', plan: { plan: 'collaborative' }, remoteRuns: 1 },
  ];
  for (const { name, plan, remoteRuns } of workflows) {
    test(name, async () => {
      // The demonstration's paired device takes the collaborative plan's middle step.
      const { client, when } = await signedIn({ seed: undefined, engine: { ...FAST, workflow: plan } });
      const { json } = await client.api('/workflows', {
        title: '整理周报', description: '整理本周的周报并列出风险。', criteria: '', projectID: null, model: null,
        approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID(),
      });
      const snapshot = await when((current) => current.workflows.find((each) => each.id === json.id)?.state === 'completed' && current);
      const attempts = snapshot.workflows.find((each) => each.id === json.id).steps.flatMap((step) => step.attempts);
      const local = attempts.filter((attempt) => attempt.kind === 'local').map((attempt) => taskIn(snapshot, attempt.executionID).state);
      const remote = attempts.filter((attempt) => attempt.kind === 'remote')
        .map((attempt) => snapshot.network.remoteTasks.find((each) => each.id === attempt.executionID).executionState);
      assert.ok(local.length > 0);
      assert.equal(remote.length, remoteRuns);
      assert.deepEqual([...new Set([...local, ...remote])], ['accepted']);
    });
  }

  test('an accepted conversation is news of the completed kind, which the completion sound follows', async () => {
    const task = seededTask();
    const { client, when } = await signedIn({ records: { tasks: [task] } });
    assert.deepEqual((await client.api('/attention/check', {})).json.items, []);
    await client.api(`/tasks/${task.id}/messages`, message('再检查一次'));
    await when(endedTask(task.id));
    const { items, notifications } = (await client.api('/attention/check', {})).json;
    assert.deepEqual(items.map((item) => [item.kind, item.conversationKey, item.detail]), [['completed', `local:${task.id}`, '任务已确认完成']]);
    assert.deepEqual(notifications, [{ kind: 'completed', conversationKey: `local:${task.id}` }]);
  });
});

describe('a stop', { timeout: 60_000 }, () => {
  const waiting = [
    { name: 'a question', task: { state: 'waiting_input', questions: [question] } },
    { name: 'an approval', task: { state: 'waiting_approval', approvals: [approval] } },
  ];

  for (const { name, task: overrides } of waiting) {
    test(`ends the open requests of a run waiting on ${name}, so a follow-up runs on its own`, async () => {
      const task = seededTask(overrides);
      const { client, when } = await signedIn({ records: { tasks: [task] } });
      const stopped = (await client.api(`/tasks/${task.id}/stop`, {})).json;
      assert.deepEqual([stopped.state, stopped.approvals, stopped.questions], ['stopped', [], []]);
      const followUp = message('改成发布到文档站');
      assert.equal((await client.api(`/tasks/${task.id}/messages`, followUp)).status, 200);
      const ended = await when(endedTask(task.id, ['ready', 'running']));
      assert.deepEqual([ended.state, ended.approvals, ended.questions], ['accepted', [], []]);
      assert.deepEqual(ended.messages.map((each) => [each.role, each.requestID]), [['user', followUp.requestID], ['assistant', followUp.requestID]]);
      const kinds = (await client.api('/attention/check', {})).json.items.map((item) => item.kind);
      assert.deepEqual(kinds, ['completed']);
    });
  }
});

const COMMAND = 'npm run db:migrate -- --env test';
const migrate = () => ({ id: 'a1', permission: 'bash', metadata: { command: COMMAND }, patterns: ['npm run db:migrate *'] });
const publish = () => ({
  id: 'q1',
  questions: [{ question: 'API 文档发布到哪里？', options: [{ label: '项目 Wiki', description: '团队成员都能看到' }, { label: '内部文档站', description: '需要重新部署' }] }],
});

/** A task of the owner's, waiting as the demonstration's do: its request and the reply so far. */
function waitingTask(overrides = {}) {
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

/** Signed in, with the attention centre's first check made: news starts from it. */
async function watched(scenario) {
  const signed = await signedIn(scenario);
  assert.equal((await signed.client.api('/attention/check', {})).status, 200);
  return signed;
}

const remoteIn = (snapshot, id) => snapshot.network.remoteTasks.find((remote) => remote.id === id);
const remoteAnswer = (client, remote, action) =>
  client.api(`/network/tasks/${remote.id}/control`, { expectedExecutionSequence: remote.executionSequence, action, confirmed: true });

async function nothingCompleted(client) {
  const { items, notifications } = (await client.api('/attention/check', {})).json;
  assert.deepEqual(items.filter((item) => item.kind === 'completed'), []);
  assert.deepEqual(notifications.filter((each) => each.kind === 'completed'), []);
}

/**
 * The two ways a run waits on the requests `requests()` makes: left waiting by an earlier run (the
 * demonstration's way), or held when they arrive while it streams; `start` brings it to `state`.
 */
const waitingRuns = (state, requests) => [
  { name: 'left waiting by an earlier run', task: { state, ...requests() }, start: async () => {} },
  {
    name: 'arriving while the run streams',
    task: requests(),
    start: async (client, id, when) => {
      assert.equal((await client.api(`/tasks/${id}/run`, { confirmed: true })).status, 200);
      await when((snapshot) => taskIn(snapshot, id).state === state);
    },
  },
];

// The deadlines only catch a hung test.
describe('a refused approval', { timeout: 60_000 }, () => {
  for (const run of waitingRuns('waiting_approval', () => ({ approvals: [migrate()] }))) {
    test(`${run.name}: the run ends stopped without it, its reply names what was not run, and nothing is completed`, async () => {
      const task = waitingTask(run.task);
      const { client, when } = await watched({ records: { tasks: [task] } });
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
    const { client, when } = await watched({ records: { network: { paired: [peer], remoteTasks: [remote] } } });
    assert.equal((await remoteAnswer(client, remote, { kind: 'permission', requestID: 'a1', reply: 'reject' })).status, 200);
    const ended = await when((snapshot) => !remoteIn(snapshot, remote.id).controlPending && remoteIn(snapshot, remote.id));
    assert.deepEqual([ended.executionState, ended.remoteApprovals], ['stopped', []]);
    assert.ok(ended.executionSummary.includes(`bash「${COMMAND}」`), ended.executionSummary);
  });

  const steps = [
    {
      name: 'on this device',
      records: () => {
        const task = waitingTask({ state: 'waiting_approval', approvals: [migrate()] });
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
      const { client, when } = await watched({ records });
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
  for (const run of waitingRuns('waiting_input', () => ({ questions: [publish()] }))) {
    test(`${run.name}: is heard in the reply that follows`, async () => {
      const task = waitingTask({ title: '为 API 文档选择发布位置', description: '把新的 API 文档发布出去，先问清楚放在哪里。', ...run.task });
      const { client, when } = await watched({ records: { tasks: [task] } });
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
    const { client, when } = await watched({ records: { network: { paired: [peer], remoteTasks: [remote] } } }, { ...FAST, stepDelayMs: 40 });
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

describe("a paired device's approval allowed once", { timeout: 60_000 }, () => {
  test('lets its execution run on and end accepted', async () => {
    const remote = waitingRemote();
    const { client, when } = await watched({ records: { network: { paired: [peer], remoteTasks: [remote] } } });
    assert.equal((await remoteAnswer(client, remote, { kind: 'permission', requestID: 'a1', reply: 'once' })).status, 200);
    const ended = await when((snapshot) => remoteIn(snapshot, remote.id).executionState === 'accepted' && remoteIn(snapshot, remote.id));
    assert.deepEqual([ended.remoteApprovals, ended.controlPending], [[], false]);
  });

  test("completes the workflow step it runs, and the round goes on", async () => {
    const remote = waitingRemote();
    const attempt = makeAttempt({ executionID: remote.id, nodeID: PEER_ID, phase: 'running', atMs: Date.now() });
    attempt.kind = 'remote';
    const workflow = waitingWorkflow(attempt);
    const { client, when } = await watched({ records: { workflows: [workflow], network: { paired: [peer], remoteTasks: [remote] } } });
    assert.equal((await remoteAnswer(client, remote, { kind: 'permission', requestID: 'a1', reply: 'once' })).status, 200);
    const done = await when((snapshot) => {
      const found = snapshot.workflows.find((each) => each.id === workflow.id);
      return !LIVE.includes(found.state) && found;
    });
    assert.equal(done.state, 'completed');
    assert.deepEqual(done.steps[0].attempts.map((each) => [each.phase, each.handled]), [['completed', true]]);
  });
});

describe("a paired device's answered question", { timeout: 60_000 }, () => {
  const HEARD = 'API 文档发布到哪里？ 回答：「项目 Wiki」';
  for (const inWorkflow of [false, true]) {
    test(`is passed on and quoted in its execution's reply${inWorkflow ? ' and in the record of the workflow step it runs' : ''}`, async () => {
      const remote = waitingRemote({ executionState: 'waiting_input', remoteApprovals: [], remoteQuestions: [publish()] });
      const attempt = makeAttempt({ executionID: remote.id, nodeID: PEER_ID, phase: 'running', atMs: Date.now() });
      attempt.kind = 'remote';
      const workflows = inWorkflow ? [waitingWorkflow(attempt)] : [];
      const { client, when } = await watched({ records: { workflows, network: { paired: [peer], remoteTasks: [remote] } } });
      assert.equal((await remoteAnswer(client, remote, { kind: 'question', requestID: 'q1', answers: [['项目 Wiki']] })).status, 200);
      const snapshot = await when((current) => remoteIn(current, remote.id).executionState === 'accepted' && current);
      const ended = remoteIn(snapshot, remote.id);
      assert.ok(ended.executionSummary.includes(HEARD), ended.executionSummary);
      assert.deepEqual([ended.remoteQuestions, ended.controlPending], [[], false]);
      if (inWorkflow) {
        const [stepAttempt] = snapshot.workflows[0].steps[0].attempts;
        assert.deepEqual([stepAttempt.phase, stepAttempt.summary.includes(HEARD)], ['completed', true], stepAttempt.summary);
      }
    });
  }
});

describe("a paired device's execution across a restart and a follow-up", { timeout: 60_000 }, () => {
  /** Stops the service and starts it again on the same data directory, signed in and watching. */
  async function restarted() {
    await service.stop();
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: { engine: FAST } });
    const { close } = service;
    service = { close: async () => { await again.close(); await close(); } };
    const client = new TestClient(Number(new URL(again.url).port));
    await client.signInDesktop();
    const stream = await client.openEvents();
    return { client, when: async (find) => find(await snapshotWhen(client, stream, find)) };
  }

  test('after a restart interrupted a workflow step waiting on an approval, a follow-up runs without it and the approval is closed', async () => {
    const remote = waitingRemote();
    const attempt = makeAttempt({ executionID: remote.id, nodeID: PEER_ID, phase: 'running', atMs: Date.now() });
    attempt.kind = 'remote';
    const workflow = waitingWorkflow(attempt);
    await watched({ records: { workflows: [workflow], network: { paired: [peer], remoteTasks: [remote] } } });
    const { client, when } = await restarted();
    const interrupted = remoteIn((await client.api('/bootstrap')).json, remote.id);
    assert.deepEqual([interrupted.executionState, interrupted.remoteApprovals.map((each) => each.id)], ['interrupted', ['a1']]);
    assert.equal((await remoteAnswer(client, interrupted, { kind: 'supplement', text: '改成只迁移 orders 表' })).status, 200);
    const next = await when((snapshot) => remoteIn(snapshot, remote.id).executionSequence === 2 && remoteIn(snapshot, remote.id));
    assert.deepEqual([next.remoteApprovals, next.remoteQuestions, next.controlPending], [[], [], false]);
    const done = await when((snapshot) => snapshot.workflows.find((each) => each.id === workflow.id).state === 'completed' && snapshot);
    const ran = remoteIn(done, remote.id);
    assert.deepEqual([ran.executionState, ran.remoteApprovals], ['accepted', []]);
    // Seen to complete, the execution the restart left unconfirmed is no longer reported so.
    const round = done.workflows.find((each) => each.id === workflow.id);
    assert.deepEqual([round.error, round.steps[0].attempts.at(-1).error], [null, null]);
    // The card of the ended execution's approval answers nothing any more.
    assert.equal((await remoteAnswer(client, ran, { kind: 'permission', requestID: 'a1', reply: 'reject' })).status, 409);
  });

  test('an answer on its way when the service stopped can be given again after the restart, and the run goes on', async () => {
    const remote = waitingRemote({ controlPending: true });
    await watched({ records: { network: { paired: [peer], remoteTasks: [remote] } } });
    const { client, when } = await restarted();
    const open = remoteIn((await client.api('/bootstrap')).json, remote.id);
    assert.deepEqual([open.controlPending, open.remoteApprovals.map((each) => each.id)], [false, ['a1']]);
    assert.equal((await remoteAnswer(client, open, { kind: 'permission', requestID: 'a1', reply: 'once' })).status, 200);
    const ended = await when((snapshot) => remoteIn(snapshot, remote.id).executionState === 'accepted' && remoteIn(snapshot, remote.id));
    assert.deepEqual([ended.remoteApprovals, ended.controlPending], [[], false]);
  });

  test('ended, it takes no answer or refusal for what it still listed', async () => {
    for (const executionState of ['accepted', 'stopped', 'failed']) {
      const remote = waitingRemote({ executionState, remoteQuestions: [publish()] });
      const { client } = await signedIn({ records: { network: { paired: [peer], remoteTasks: [remote] } } });
      for (const action of [{ kind: 'permission', requestID: 'a1', reply: 'reject' }, { kind: 'permission', requestID: 'a1', reply: 'once' }, { kind: 'question', requestID: 'q1', answers: [['项目 Wiki']] }]) {
        const reply = await remoteAnswer(client, remote, action);
        assert.equal(reply.status, 409, `${executionState}: ${JSON.stringify(action)}`);
        assert.equal(remoteIn((await client.api('/bootstrap')).json, remote.id).controlPending, false);
      }
      await service.close();
      service = undefined;
    }
  });
});
