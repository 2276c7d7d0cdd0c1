import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { DEFAULT_CRITERIA } from '../store/records.mjs';
import { startServer } from './server.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

const FAST = { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 80, remoteRunMs: 10 };

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function started(workflow = {}, pacing = {}, records = undefined) {
  service = await startTestServer({ scenario: { engine: { ...FAST, ...pacing, workflow: { plan: 'collaborative', ...workflow } }, ...(records ? { records } : {}) } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  const stream = await client.openEvents();
  const reply = await client.api('/workflows', {
    title: '整理周报', description: '整理本周的周报并列出风险。', criteria: '', projectID: null, model: null,
    approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID(),
  });
  assert.equal(reply.status, 200);
  const id = reply.json.id;
  const when = async (check) => {
    let seen = stream.events.length;
    for (;;) {
      const snapshot = (await client.api('/bootstrap')).json;
      const found = snapshot.workflows.find((each) => each.id === id);
      if (check(found, snapshot)) return { workflow: found, snapshot };
      await stream.next((entry) => entry.event === 'update', seen);
      seen = stream.events.length;
    }
  };
  return { client, id, when };
}

const step = (workflow, id) => workflow.steps.find((each) => each.id === id);

// The deadline only catches a hung test.
describe('collaborative plans', { timeout: 60_000 }, () => {
  test('three dependent steps, the middle one handed off to the paired device, then completed', async () => {
    const { id, when } = await started();
    const { workflow, snapshot } = await when((found) => found?.state === 'completed');
    assert.deepEqual(workflow.steps.map((each) => [each.id, each.state, each.dependsOn]), [
      ['s1', 'completed', []], ['s2', 'completed', ['s1']], ['s3', 'completed', ['s2']],
    ]);
    const local = snapshot.network.local.id;
    const [first, second] = step(workflow, 's2').attempts;
    assert.deepEqual([first.kind, first.nodeID, first.outcome.kind], ['local', local, 'handoff']);
    assert.equal(second.kind, 'remote');
    assert.notEqual(second.nodeID, local);
    assert.deepEqual(workflow.handoffs.map((each) => [each.stepID, each.fromAttempt, each.toAttempt, each.fromNodeID, each.toNodeID, each.phase]), [
      ['s2', 1, 2, local, second.nodeID, 'completed'],
    ]);
    // The paired device's attempt is a remote task of this device's that carries the handoff's checkpoint.
    const remote = snapshot.network.remoteTasks.find((each) => each.id === second.executionID);
    assert.deepEqual(
      [remote.direction, remote.ownerNodeID, remote.targetNodeID, remote.status, remote.executionSequence, remote.executionState, remote.executionSummary],
      ['outgoing', local, second.nodeID, 'accepted', 1, 'accepted', '配对设备已处理完数据。'],
    );
    assert.ok(remote.description.endsWith(first.outcome.checkpoint));
    assert.ok(workflow.events.some((event) => event.kind === 'query'));
    assert.equal(id, workflow.id);
  });

  test("each step's execution reads an entry the library holds and carries the request's criteria", async () => {
    const { client, when } = await started();
    const { workflow, snapshot } = await when((found) => found?.state === 'completed');
    const { entries } = (await client.api('/knowledge')).json;
    const attempts = workflow.steps.flatMap((each) => each.attempts);
    const tasks = attempts.filter((attempt) => attempt.kind === 'local').map((attempt) => snapshot.tasks.find((task) => task.id === attempt.executionID));
    const remotes = attempts.filter((attempt) => attempt.kind === 'remote').map((attempt) => snapshot.network.remoteTasks.find((each) => each.id === attempt.executionID));
    assert.equal(tasks.length, 3);
    for (const task of tasks) {
      const [read] = task.knowledgeReads;
      const entry = entries.find((each) => each.id === read.reference.id);
      assert.deepEqual(entry && [entry.name, entry.revision], [read.name, read.revision], task.title);
    }
    // The request wrote no criteria, so its executions carry the default that the page sends.
    assert.deepEqual([...new Set([...tasks, ...remotes].map((each) => each.criteria))], [DEFAULT_CRITERIA]);
  });

  test('a failed step is retried with its attempt count; a stale or repeated retry changes nothing', async () => {
    const { client, id, when } = await started({ failures: { s3: 1 } });
    const { workflow } = await when((found) => found?.state === 'failed');
    assert.deepEqual(workflow.steps.map((each) => each.state), ['completed', 'completed', 'failed']);
    const diagnostics = (await client.api(`/workflows/${id}/diagnostics`)).json;
    assert.deepEqual(diagnostics.steps.find((each) => each.stepID === 's3').phase, 'failed');
    const body = { version: workflow.version, roundRequestID: workflow.requestID, stepID: 's3', attempt: 1, requestID: randomUUID() };
    for (const stale of [{ attempt: 0 }, { version: workflow.version - 1 }, { roundRequestID: randomUUID() }]) {
      const reply = await client.api(`/workflows/${id}/steps/retry`, { ...body, ...stale, requestID: randomUUID() });
      assert.deepEqual([reply.status, reply.json.error], [409, 'workflow_retry_changed']);
    }
    assert.equal((await client.api(`/workflows/${id}/steps/retry`, body)).status, 200);
    const { workflow: done } = await when((found) => found?.state === 'completed');
    assert.equal((await client.api(`/workflows/${id}/steps/retry`, body)).status, 200);
    const after = await when(() => true);
    assert.deepEqual([step(done, 's3').attempts.length, step(after.workflow, 's3').retries.length], [2, 1]);
  });

  test('a step no device qualifies for is explained, edited and then run', async () => {
    const { client, id, when } = await started({ placementBlocked: ['s3'] });
    const { workflow } = await when((found) => step(found ?? { steps: [] }, 's2')?.state === 'completed');
    const diagnostics = (await client.api(`/workflows/${id}/diagnostics`)).json;
    assert.equal(diagnostics.workflowVersion, workflow.version);
    const placement = diagnostics.steps.find((each) => each.stepID === 's3');
    assert.equal(placement.phase, 'placement');
    assert.ok(placement.nodes.every((node) => node.reasons.length > 0));
    assert.ok(placement.nodes[0].reasons.some((reason) => reason.hardware?.requirement === 'minimumMemoryBytes'));

    const draft = { id: 's3', title: '汇总结果', instructions: '只汇总文字结果。', dependsOn: ['s2'], nodeID: null };
    const stale = await client.api(`/workflows/${id}/steps`, { version: workflow.version - 1, step: draft });
    assert.deepEqual([stale.status, stale.json.error], [409, 'workflow_version_conflict']);
    const started_ = await client.api(`/workflows/${id}/steps`, { version: workflow.version, step: { ...draft, id: 's1', dependsOn: [] } });
    assert.deepEqual([started_.status, started_.json.error], [409, 'workflow_step_started']);
    assert.equal((await client.api(`/workflows/${id}/steps`, { version: workflow.version, step: draft })).status, 200);
    const { workflow: done } = await when((found) => found?.state === 'completed');
    assert.equal(step(done, 's3').title, '汇总结果');
  });

  test('a busy device is confirmed by its id; another id is stale', async () => {
    const { client, id, when } = await started({ confirmation: 's1' });
    const { workflow } = await when((found) => found?.pendingConfirmation !== null && found?.planVersion > 0);
    const stale = await client.api(`/workflows/${id}/confirm`, { nodeID: 'x'.repeat(32) });
    assert.deepEqual([stale.status, stale.json.error], [409, 'workflow_confirmation_stale']);
    assert.equal((await client.api(`/workflows/${id}/confirm`, { nodeID: workflow.pendingConfirmation.nodeID })).status, 200);
    await when((found) => found?.state === 'completed');
  });

  test('queued follow-ups can be cancelled until taken, and the next one opens a round when the round ends', async () => {
    const { client, id, when } = await started({ placementBlocked: ['s3'] });
    const { workflow } = await when((found) => found?.state === 'running' && found.planVersion > 0);
    const follow = (text) => ({ requestID: randomUUID(), text });
    const [first, second] = [follow('第二轮请求'), follow('再补充一点')];
    for (const message of [first, second]) assert.equal((await client.api(`/workflows/${id}/messages`, message)).status, 200);
    assert.equal((await client.api(`/workflows/${id}/messages/control`, { action: 'cancel', requestID: second.requestID })).status, 200);
    assert.equal((await client.api(`/workflows/${id}/control`, { action: 'stop' })).status, 200);
    const { workflow: next } = await when((found) => found?.rounds?.length === 1);
    assert.deepEqual([next.roundRequestID, next.description, next.rounds[0].state], [first.requestID, '第二轮请求', 'stopped']);
    assert.ok(!next.messages.some((message) => message.requestID === second.requestID));
    const taken = await client.api(`/workflows/${id}/messages/control`, { action: 'cancel', requestID: first.requestID });
    assert.deepEqual([taken.status, taken.json.error], [409, 'workflow_message_started']);
    assert.equal(workflow.id, id);
  });
});

describe("a step's execution on this device", { timeout: 60_000 }, () => {
  const stopTask = async (client, taskID) => {
    const stopped = await client.api(`/tasks/${taskID}/stop`, {});
    assert.deepEqual([stopped.status, stopped.json.state], [200, 'stopped']);
  };
  const cancelEntry = async (client, taskID) => {
    const queue = (await client.api('/node-queue')).json;
    const entry = queue.entries.find((each) => each.localTaskID === taskID);
    assert.equal(entry.state, 'waiting');
    const body = { action: 'cancel', expectedVersion: entry.version, expectedQueueVersion: queue.version, operationID: randomUUID() };
    assert.equal((await client.api(`/node-queue/${entry.id}/control`, body)).status, 200);
  };
  // The reply streams slowly enough to be stopped under way; the paused queue holds the run back.
  for (const [name, end, pacing, records] of [
    ['its task is stopped while it streams', stopTask, { streamChunkMs: 60_000 }, undefined],
    ['its run is cancelled while it waits in the node queue', cancelEntry, {}, { nodeQueue: { version: 1, paused: true, entries: [] } }],
  ]) {
    test(`ends its attempt and the round as stopped when ${name}`, async () => {
      const { client, when } = await started({}, pacing, records);
      const { workflow: running } = await when((found) => found && step(found, 's1')?.attempts.length === 1);
      await end(client, step(running, 's1').attempts[0].executionID);
      const { workflow } = await when((found) => found.state === 'stopped');
      assert.deepEqual(step(workflow, 's1').attempts.map((attempt) => [attempt.phase, attempt.handled]), [['stopped', true]]);
      assert.deepEqual(workflow.steps.map((each) => each.state), ['cancelled', 'cancelled', 'cancelled']);
    });
  }
});

describe("the paired device's execution", { timeout: 60_000 }, () => {
  const remoteOf = (snapshot, attempt) => snapshot.network.remoteTasks.find((each) => each.id === attempt.executionID);

  test('fails with its remote task, and a retry sends a new one', async () => {
    const { client, id, when } = await started({ failures: { s2: 2 } });
    const { workflow, snapshot } = await when((found) => found?.state === 'failed');
    const failed = step(workflow, 's2').attempts.at(-1);
    assert.deepEqual([failed.kind, failed.phase, remoteOf(snapshot, failed).executionState], ['remote', 'failed', 'failed']);
    const retry = { version: workflow.version, roundRequestID: workflow.requestID, stepID: 's2', attempt: 2, requestID: randomUUID() };
    assert.equal((await client.api(`/workflows/${id}/steps/retry`, retry)).status, 200);
    const done = await when((found) => found?.state === 'completed');
    const again = step(done.workflow, 's2').attempts.at(-1);
    assert.equal(again.kind, 'remote');
    assert.notEqual(again.executionID, failed.executionID);
    assert.deepEqual([remoteOf(done.snapshot, again).executionState, remoteOf(done.snapshot, failed).executionState], ['accepted', 'failed']);
  });

  // Both ways of stopping end the remote task and the step's attempt as stopped.
  for (const [name, stop, settled] of [
    ['the workflow is stopped', (client, id) => client.api(`/workflows/${id}/control`, { action: 'stop' }), 'stopped'],
    ['its remote task is stopped by its own control', (client, id, remote) => client.api(`/network/tasks/${remote.id}/control`, {
      expectedExecutionSequence: remote.executionSequence, action: { kind: 'stop' }, confirmed: true,
    }), 'failed'],
  ]) {
    test(`stops when ${name}`, async () => {
      const { client, id, when } = await started({}, { remoteRunMs: 60_000 });
      const running = await when((found) => step(found ?? { steps: [] }, 's2')?.attempts.at(-1)?.kind === 'remote');
      const remote = remoteOf(running.snapshot, step(running.workflow, 's2').attempts.at(-1));
      assert.equal(remote.executionState, 'running');
      assert.equal((await stop(client, id, remote)).status, 200);
      const { workflow, snapshot } = await when((found, at) => found?.state === settled && remoteOf(at, step(found, 's2').attempts.at(-1))?.executionState === 'stopped');
      assert.equal(step(workflow, 's2').attempts.at(-1).phase, 'stopped');
      assert.deepEqual(workflow.handoffs.map((each) => each.phase), ['completed']);
      const stopped = remoteOf(snapshot, step(workflow, 's2').attempts.at(-1));
      assert.deepEqual([stopped.executionState, stopped.executionSummary], ['stopped', '已按要求停止。']);
    });
  }

  test('under way when the service restarts is interrupted, and its attempt unconfirmed', async () => {
    const { id, when } = await started({}, { remoteRunMs: 60_000 });
    await when((found) => step(found ?? { steps: [] }, 's2')?.attempts.at(-1)?.kind === 'remote');
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const client = new TestClient(Number(new URL(again.url).port));
      await client.signInDesktop();
      const snapshot = (await client.api('/bootstrap')).json;
      const attempt = step(snapshot.workflows.find((each) => each.id === id), 's2').attempts.at(-1);
      assert.deepEqual([attempt.phase, attempt.error, remoteOf(snapshot, attempt).executionState], ['unknown', 'workflow_execution_unconfirmed', 'interrupted']);
    } finally {
      await again.close();
    }
  });
});
