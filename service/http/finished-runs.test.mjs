// How runs end in the stand-in: every finished run is accepted, whether it ran plainly, after an
// approval or an answer, on this device or a paired one; and a stop ends what the run still asked.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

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
