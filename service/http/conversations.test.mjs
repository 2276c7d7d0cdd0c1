import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { startServer } from './server.mjs';
import { heldTimers, pausableTimers, snapshotWhen, startTestServer, TestClient } from './test-support.mjs';

const FAST = { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 40 };

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function signedIn(scenario = {}, { saveTimers } = {}) {
  service = await startTestServer({ scenario: { engine: FAST, ...scenario }, saveTimers });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  const stream = await client.openEvents();
  return { client, stream };
}

const newWorkflow = (overrides = {}) => ({
  title: '整理周报', description: '整理本周的周报并列出风险。', criteria: '完成会话要求', projectID: null, model: null,
  approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID(), ...overrides,
});

describe('a new conversation comes alive', () => {
  test('the workflow is planned, its step streams a reply and the round completes', async () => {
    const { client, stream } = await signedIn({ seed: 'empty' });
    const reply = await client.api('/workflows', newWorkflow());
    assert.equal(reply.status, 200);
    const { id } = reply.json;
    const done = await snapshotWhen(client, stream, (snapshot) => snapshot.workflows.find((workflow) => workflow.id === id)?.state === 'completed');
    const workflow = done.workflows.find((candidate) => candidate.id === id);
    assert.equal(workflow.planVersion, 1);
    const attempt = workflow.steps[0].attempts[0];
    assert.deepEqual([workflow.steps[0].state, attempt.phase, attempt.handled, attempt.outcome.kind], ['completed', 'completed', true, 'completed']);
    const task = done.tasks.find((candidate) => candidate.id === attempt.executionID);
    assert.deepEqual(task.collaboration, { workflowID: id });
    const streamed = stream.events.filter((entry) => entry.event === 'task-stream' && entry.data.taskID === task.id);
    assert.ok(streamed.length >= 2);
    const versions = streamed.map((entry) => entry.data.message.streamVersion);
    assert.deepEqual(versions, [...versions].sort((a, b) => a - b));
    assert.ok(streamed.every((entry) => entry.data.sessionID === task.sessionID && entry.data.runAfter === task.runAfter));
    // A reply of text alone carries its text once, not again in a text part.
    assert.ok(streamed.every((entry) => entry.data.message.parts === undefined && typeof entry.data.message.text === 'string'));
    assert.equal(streamed.at(-1).data.message.text, task.messages.at(-1).text.slice(0, streamed.at(-1).data.message.text.length));
    assert.equal(task.messages.at(-1).role, 'assistant');
    assert.ok(task.messages.at(-1).timing.completed >= task.messages.at(-1).timing.created);
  });

  test('a repeated request id creates one workflow and answers the same id', async () => {
    const { client } = await signedIn({ seed: 'empty' });
    const body = newWorkflow();
    const replies = await Promise.all([client.api('/workflows', body), client.api('/workflows', body)]);
    assert.equal(replies[0].json.id, replies[1].json.id);
    const again = await client.api('/workflows', body);
    assert.equal(again.json.id, replies[0].json.id);
    assert.equal((await client.api('/bootstrap')).json.workflows.length, 1);
  });

  test('malformed new conversations are refused', async () => {
    const { client } = await signedIn({ seed: 'empty' });
    const cases = [
      newWorkflow({ requestID: 'not-a-uuid' }),
      newWorkflow({ requestID: '6a1f3c1e-2b7d-0c55-9e0a-1d2c3b4a5f60' }),
      newWorkflow({ title: '  ' }),
      newWorkflow({ description: 7 }),
      newWorkflow({ approvalMode: 'always' }),
      newWorkflow({ target: { mode: 'locked', nodeID: 'short' } }),
    ];
    for (const body of cases) assert.equal((await client.api('/workflows', body)).status, 400, JSON.stringify(body));
    assert.equal((await client.api('/bootstrap')).json.workflows.length, 0);
  });
});

describe('follow-up messages and control', () => {
  test('a message to a finished workflow opens a new round once, however often it is sent', async () => {
    const { client, stream } = await signedIn({ seed: 'empty' });
    const { id } = (await client.api('/workflows', newWorkflow())).json;
    await snapshotWhen(client, stream, (snapshot) => snapshot.workflows[0].state === 'completed');
    const message = { text: '再补充一张图表', attachmentIDs: [], requestID: randomUUID() };
    assert.equal((await client.api(`/workflows/${id}/messages`, message)).status, 200);
    assert.equal((await client.api(`/workflows/${id}/messages`, message)).status, 200);
    const done = await snapshotWhen(client, stream, (snapshot) => snapshot.workflows[0].state === 'completed' && snapshot.workflows[0].rounds.length === 1);
    const workflow = done.workflows[0];
    assert.equal(workflow.roundRequestID, message.requestID);
    assert.equal(workflow.description, message.text);
    assert.equal(workflow.messages.length, 1);
    // Each round has its planning task and its step's task.
    assert.equal(done.tasks.length, 4);
  });

  test('stopping a workflow goes through "stopping" to "stopped"; a stale version is refused', async () => {
    const timers = pausableTimers();
    const { client, stream } = await signedIn({ seed: 'empty', engine: { stepDelayMs: 30, streamChunkMs: 1000, ...timers } });
    const { id } = (await client.api('/workflows', newWorkflow())).json;
    const running = await snapshotWhen(client, stream, (snapshot) => snapshot.workflows[0].state === 'running');
    const stale = await client.api(`/workflows/${id}/control`, { action: 'stop', version: running.workflows[0].version - 1 });
    assert.deepEqual([stale.status, stale.json.error], [409, 'workflow_version_conflict']);
    // The stop ends on the engine's next step; held until "stopping" has been read.
    timers.pause();
    assert.equal((await client.api(`/workflows/${id}/control`, { action: 'stop' })).status, 200);
    assert.equal((await client.api('/bootstrap')).json.workflows[0].state, 'stopping');
    timers.resume();
    const stopped = await snapshotWhen(client, stream, (snapshot) => snapshot.workflows[0].state === 'stopped');
    const step = stopped.workflows[0].steps[0];
    assert.deepEqual([step.state, step.attempts[0].phase, step.attempts[0].handled], ['cancelled', 'stopped', true]);
    assert.equal(stopped.tasks.find((task) => task.id === step.attempts[0].executionID).state, 'stopped');
  });

  test('only the creator or the owner may write to a conversation', async () => {
    const member = { id: 'member-1', name: 'Mei', username: 'mei', password: 'p'.repeat(12) };
    const { client, stream } = await signedIn({ seed: 'empty', users: [{ name: 'Owner', owner: true }, member] });
    const { id } = (await client.api('/workflows', newWorkflow())).json;
    await snapshotWhen(client, stream, (snapshot) => snapshot.workflows[0].state === 'completed');
    const other = new TestClient(service.port);
    await other.api('/auth/login', { username: 'mei', password: member.password });
    const refused = await other.api(`/workflows/${id}/messages`, { text: 'x', requestID: randomUUID() });
    assert.equal(refused.status, 403);
    assert.equal((await other.api('/node-queue')).status, 403);
  });
});

describe('local tasks', () => {
  const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
  const task = (overrides) => ({
    id: randomUUID(), title: 't', description: '修复表单校验', criteria: '', state: 'review', version: 1, sessionID: 'ses_1', runAfter: 1,
    messages: [], approvals: [], questions: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id,
    approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null,
    createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', ...overrides,
  });

  test('a message runs the task again; a stop answers the same session stopped', async () => {
    const seeded = task();
    const { client, stream } = await signedIn({ seed: 'empty', users: [OWNER], engine: { stepDelayMs: 5, streamChunkMs: 1000 }, records: { tasks: [seeded] } });
    const message = { text: '再检查一次', confirmed: true, requestID: randomUUID() };
    assert.equal((await client.api(`/tasks/${seeded.id}/messages`, message)).status, 200);
    assert.equal((await client.api(`/tasks/${seeded.id}/messages`, message)).status, 200);
    let snapshot = (await client.api('/bootstrap')).json;
    assert.deepEqual([snapshot.tasks[0].state, snapshot.tasks[0].runAfter], ['running', 2]);
    assert.equal(snapshot.tasks[0].messages.filter((entry) => entry.role === 'user').length, 1);
    const busy = await client.api(`/tasks/${seeded.id}/messages`, { ...message, requestID: randomUUID() });
    assert.equal(busy.status, 409);
    const stopped = await client.api(`/tasks/${seeded.id}/stop`, {});
    assert.deepEqual([stopped.json.id, stopped.json.state, stopped.json.sessionID], [seeded.id, 'stopped', 'ses_1']);
    snapshot = await snapshotWhen(client, stream, (current) => current.tasks[0].state === 'stopped');
    assert.equal((await client.api('/node-queue')).json.entries.length, 0);
  });

  test('claim, run and requirements follow the task state', async () => {
    const open = task({ state: 'open', sessionID: '', runAfter: 0, assigneeID: null });
    const { client, stream } = await signedIn({ seed: 'empty', users: [OWNER], engine: FAST, records: { tasks: [open] } });
    assert.equal((await client.api(`/tasks/${open.id}/run`, { confirmed: true })).status, 409);
    assert.equal((await client.api(`/tasks/${open.id}/run`, {})).status, 400);
    const updated = await client.api(`/tasks/${open.id}/requirements`, { text: '保持接口不变' });
    assert.match(updated.json.description, /保持接口不变$/);
    assert.equal((await client.api(`/tasks/${open.id}/claim`, {})).status, 200);
    assert.equal((await client.api(`/tasks/${open.id}/run`, { confirmed: true })).status, 200);
    const done = await snapshotWhen(client, stream, (snapshot) => snapshot.tasks[0].state === 'accepted');
    assert.equal(done.tasks[0].assigneeID, OWNER.id);
    assert.notEqual(done.tasks[0].sessionID, '');
  });

  test('a member cannot claim a task of the owner that they may not write to', async () => {
    const member = { id: 'member-1', name: 'Mei', username: 'mei', password: 'p'.repeat(12) };
    const open = task({ state: 'open', sessionID: '', runAfter: 0, assigneeID: null });
    const own = task({ state: 'open', sessionID: '', runAfter: 0, creatorID: member.id, assigneeID: null });
    await signedIn({ seed: 'empty', users: [OWNER, member], records: { tasks: [open, own] } });
    const other = new TestClient(service.port);
    await other.api('/auth/login', { username: member.username, password: member.password });
    assert.equal((await other.api(`/tasks/${open.id}/claim`, {})).status, 403);
    assert.equal((await other.api(`/tasks/${own.id}/claim`, {})).status, 200);
    const tasks = (await service.client.signInDesktop(), await service.client.api('/bootstrap')).json.tasks;
    const byID = Object.fromEntries(tasks.map((entry) => [entry.id, entry]));
    assert.deepEqual([byID[open.id].state, byID[open.id].assigneeID], ['open', null]);
    assert.deepEqual([byID[own.id].state, byID[own.id].assigneeID], ['ready', member.id]);
  });
});

describe('drafts', () => {
  const mirror = (savedAt) => JSON.stringify({ version: 1, savedAt, drafts: {}, settings: {} });
  const storedDrafts = () => Object.values(JSON.parse(readFileSync(join(service.dataDir, 'workspace.json'), 'utf8')).draftsByUser);

  test('the mirrors of many pauses reach the file in one write a moment later', async () => {
    const timers = heldTimers();
    const { client } = await signedIn({}, { saveTimers: timers });
    for (let savedAt = 1; savedAt <= 5; savedAt += 1) assert.equal((await client.api('/ui/drafts', { value: mirror(savedAt) })).status, 200);
    assert.equal((await client.api('/bootstrap')).json.conversationDrafts, mirror(5));
    assert.deepEqual(storedDrafts(), []);
    assert.equal(timers.count, 1);
    timers.fire();
    assert.deepEqual(storedDrafts(), [mirror(5)]);
  });

  test('each person mirrors their own drafts, kept when the service stops before the delayed write', async () => {
    const { client } = await signedIn({}, { saveTimers: heldTimers() });
    const value = mirror(5);
    assert.equal((await client.api('/ui/drafts', { value })).status, 200);
    assert.equal((await client.api('/bootstrap')).json.conversationDrafts, value);
    assert.equal((await client.api('/ui/drafts', { value: 5 })).status, 400);
    await service.stop();
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const second = new TestClient(Number(new URL(again.url).port));
      await second.signInDesktop();
      assert.equal((await second.api('/bootstrap')).json.conversationDrafts, value);
    } finally {
      await again.close();
    }
  });
});
