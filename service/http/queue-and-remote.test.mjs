import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { snapshotWhen, startTestServer, TestClient } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const PEER_ID = 'PeerPeerPeerPeerPeerPeerPeer0001';

function seededTask(id) {
  return {
    id, title: id, description: 'd', criteria: '', state: 'ready', version: 1, sessionID: '', runAfter: 0, messages: [],
    approvals: [], questions: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id, approvalMode: 'ask',
    model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null,
    createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
  };
}

async function signedIn(records = {}, engine = { stepDelayMs: 5, streamChunkMs: 1000 }) {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], engine, records } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

describe('the node queue', () => {
  test('a paused queue keeps runs waiting; controls need current versions and run once per operation', async () => {
    const [a, b] = [randomUUID(), randomUUID()];
    const client = await signedIn({ tasks: [seededTask(a), seededTask(b)] });
    let queue = (await client.api('/node-queue')).json;
    const pause = { expectedVersion: queue.version, paused: true, operationID: randomUUID() };
    assert.equal((await client.api('/node-queue/pause', pause)).status, 200);
    const afterPause = (await client.api('/node-queue')).json;
    assert.equal((await client.api('/node-queue/pause', pause)).status, 200);
    assert.deepEqual((await client.api('/node-queue')).json, afterPause);

    for (const id of [a, b]) await client.api(`/tasks/${id}/run`, { confirmed: true });
    queue = (await client.api('/node-queue')).json;
    assert.deepEqual(queue.entries.map((entry) => [entry.localTaskID, entry.state, entry.position]), [[a, 'waiting', 1], [b, 'waiting', 2]]);

    const [first] = queue.entries;
    const stale = await client.api(`/node-queue/${first.id}/control`, { expectedVersion: first.version, expectedQueueVersion: queue.version - 1, action: 'down', operationID: randomUUID() });
    assert.equal(stale.status, 409);
    const down = { expectedVersion: first.version, expectedQueueVersion: queue.version, action: 'down', operationID: randomUUID() };
    assert.equal((await client.api(`/node-queue/${first.id}/control`, down)).status, 200);
    assert.equal((await client.api(`/node-queue/${first.id}/control`, down)).status, 200);
    queue = (await client.api('/node-queue')).json;
    assert.deepEqual(queue.entries.map((entry) => entry.localTaskID), [b, a]);

    const bad = [
      { action: 'reject', reason: 'no' },
      { action: 'fly' },
    ];
    for (const extra of bad) {
      const entry = queue.entries[0];
      const reply = await client.api(`/node-queue/${entry.id}/control`, { expectedVersion: entry.version, expectedQueueVersion: queue.version, operationID: randomUUID(), ...extra });
      assert.equal(reply.status, 400, JSON.stringify(extra));
    }

    const resume = { expectedVersion: queue.version, paused: false, operationID: randomUUID() };
    assert.equal((await client.api('/node-queue/pause', resume)).status, 200);
    const snapshot = (await client.api('/bootstrap')).json;
    assert.deepEqual(snapshot.tasks.map((task) => task.state), ['running', 'running']);
    assert.ok((await client.api('/node-queue')).json.entries.every((entry) => entry.state === 'admitted'));
  });
});

describe('remote tasks', () => {
  const crowdedPeer = (waitingCount) => ({
    id: PEER_ID, name: '构建服务器', local: false, online: true, trusted: true, verified: true, channelReady: true,
    nodeQueue: { sampledAt: '2026-01-01T00:00:00.000Z', waitingCount, paused: false, health: 'congested' },
  });
  const remote = (overrides = {}) => ({ title: '回归测试', description: '运行回归测试', targetNodeID: PEER_ID, confirmed: true, requestID: randomUUID(), ...overrides });

  test('a crowded queue asks for confirmation; the confirmed repeat creates one task', async () => {
    const client = await signedIn({ network: { paired: [crowdedPeer(12)] } });
    const body = remote();
    const asked = await client.api('/network/tasks', body);
    assert.equal(asked.status, 409);
    assert.deepEqual(asked.json.queueConfirmation, { nodeID: PEER_ID, name: '构建服务器', count: 12, threshold: 10 });
    const wrongTarget = await client.api('/network/tasks', { ...body, queueConfirmedFor: 'OtherOtherOtherOtherOtherOther01' });
    assert.equal(wrongTarget.status, 409);
    const created = await client.api('/network/tasks', { ...body, queueConfirmedFor: PEER_ID });
    assert.equal(created.status, 200);
    assert.equal((await client.api('/network/tasks', { ...body, queueConfirmedFor: PEER_ID })).json.id, created.json.id);
    assert.equal((await client.api('/network')).json.remoteTasks.length, 1);
  });

  test('a quiet queue takes the task without asking; unknown devices are refused', async () => {
    const client = await signedIn({ network: { paired: [crowdedPeer(9)] } });
    assert.equal((await client.api('/network/tasks', remote())).status, 200);
    assert.equal((await client.api('/network/tasks', remote({ targetNodeID: 'UnknownUnknownUnknownUnknown0001' }))).status, 400);
    assert.equal((await client.api('/network/tasks', remote({ confirmed: false }))).status, 400);
  });

  // The deadline only catches a hung test.
  test('the execution a supplement starts answers the supplement', { timeout: 60_000 }, async () => {
    const client = await signedIn({ network: { paired: [crowdedPeer(0)] } }, { stepDelayMs: 5, streamChunkMs: 1, remoteRunMs: 5 });
    const events = await client.openEvents();
    try {
      const { id } = (await client.api('/network/tasks', remote({ description: '整理本月报表' }))).json;
      const executed = async (sequence) => (await snapshotWhen(client, events, (snapshot) => {
        const task = snapshot.network.remoteTasks[0];
        return task.executionSequence === sequence && task.executionState === 'accepted';
      })).network.remoteTasks[0];
      const first = await executed(1);
      assert.ok(first.executionSummary.includes('「整理本月报表」'), first.executionSummary);
      const supplement = { expectedExecutionSequence: 1, action: { kind: 'supplement', text: ' 改为按部门分组并加上同比列 ' }, confirmed: true };
      assert.equal((await client.api(`/network/tasks/${id}/control`, supplement)).status, 200);
      const second = await executed(2);
      assert.ok(second.executionSummary.includes('「改为按部门分组并加上同比列」'), second.executionSummary);
    } finally {
      events.close();
    }
  });

  test('an execution under way says so, not what the execution before it reported', { timeout: 60_000 }, async () => {
    const client = await signedIn({ network: { paired: [crowdedPeer(0)] } }, { stepDelayMs: 5, streamChunkMs: 1, remoteRunMs: 600_000 });
    const events = await client.openEvents();
    try {
      const { id } = (await client.api('/network/tasks', remote())).json;
      const running = async (sequence) => (await snapshotWhen(client, events, (snapshot) => {
        const task = snapshot.network.remoteTasks[0];
        return task.executionSequence === sequence && task.executionState === 'running';
      })).network.remoteTasks[0];
      assert.equal((await running(1)).executionSummary, '配对设备正在处理数据。');
      assert.equal((await client.api(`/network/tasks/${id}/control`, { expectedExecutionSequence: 1, action: { kind: 'stop' }, confirmed: true })).status, 200);
      assert.equal((await client.api('/network')).json.remoteTasks[0].executionSummary, '已按要求停止。');
      const supplement = { expectedExecutionSequence: 1, action: { kind: 'supplement', text: '改为按部门分组' }, confirmed: true };
      assert.equal((await client.api(`/network/tasks/${id}/control`, supplement)).status, 200);
      assert.equal((await running(2)).executionSummary, '配对设备正在处理数据。');
    } finally {
      events.close();
    }
  });

  test('control applies only to the execution it names', async () => {
    const client = await signedIn({ network: { paired: [crowdedPeer(0)] } }, { stepDelayMs: 5, streamChunkMs: 1, remoteRunMs: 600_000 });
    const events = await client.openEvents();
    const { id } = (await client.api('/network/tasks', remote())).json;
    let task;
    for (;;) {
      // Counted before the read, so a change that lands between the read and the wait still wakes it.
      const seen = events.events.length;
      task = (await client.api('/network')).json.remoteTasks[0];
      if (task.executionSequence === 1) break;
      await events.next((entry) => entry.event === 'network', seen);
    }
    const stale = await client.api(`/network/tasks/${id}/control`, { expectedExecutionSequence: 0, action: { kind: 'stop' }, confirmed: true });
    assert.equal(stale.status, 409);
    assert.equal(task.executionState, 'running');
    assert.equal((await client.api(`/network/tasks/${id}/control`, { expectedExecutionSequence: 1, action: { kind: 'stop' }, confirmed: true })).status, 200);
    assert.equal((await client.api('/network')).json.remoteTasks[0].executionState, 'stopped');
    assert.equal((await client.api(`/network/tasks/${id}/cancel`, { confirmed: true })).status, 200);
    assert.equal((await client.api('/network')).json.remoteTasks[0].status, 'cancelled');
    events.close();
  });
});
