import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { attentionItems } from '../store/attention.mjs';
import { startServer } from './server.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
// Within a day of the records' times, so their completed runs are listed.
const NOW_MS = Date.parse('2026-01-01T12:00:00.000Z');
const MEMBER = { id: 'member-1', name: 'Mei', owner: false };

const task = (state, overrides = {}) => ({
  id: randomUUID(), title: `任务 ${state}`, state, creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id,
  messages: [], approvals: [], questions: [], sessionID: '', runAfter: 0, updatedAt: '2026-01-01T00:00:00.000Z', version: 1, ...overrides,
});
const workflow = (state, overrides = {}) => ({
  id: randomUUID(), title: `工作流 ${state}`, state, creatorID: OWNER.id, updatedAt: '2026-01-02T00:00:00.000Z', version: 1, ...overrides,
});

let service;
afterEach(async () => { await service?.close(); service = undefined; });

const FAST_ENGINE = { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 10_000 };

async function ownerWith(records, clock) {
  service = await startTestServer({
    scenario: { seed: 'empty', users: [OWNER], records: { tasks: [], workflows: [], ...records }, engine: FAST_ENGINE },
    clock,
  });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

// Starts a workflow that the simulated engine completes, and checks until its completion shows;
// gives every answer on the way.
async function completeWorkflow(client) {
  const reply = await client.api('/workflows', { requestID: randomUUID(), title: '汇总', description: '汇总本周任务' });
  assert.equal(reply.status, 200);
  const key = `workflow:${reply.json.id}`;
  const answers = [];
  for (;;) {
    const answer = await check(client);
    answers.push(answer);
    if (answer.items.some((item) => item.kind === 'completed' && item.conversationKey === key)) return { key, answers };
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

const check = async (client) => {
  const reply = await client.api('/attention/check', {});
  assert.equal(reply.status, 200);
  return reply.json;
};

describe('attention items', () => {
  test('come from the tasks and workflows, each kind once, for the people they concern', () => {
    const flow = workflow('running');
    const record = {
      tasks: [
        task('waiting_approval'), task('waiting_input'), task('review'), task('interrupted'), task('failed'),
        task('running'), task('accepted'),
        task('waiting_approval', { collaboration: { workflowID: flow.id } }),
        task('failed', { collaboration: { workflowID: flow.id } }),
        task('failed', { creatorID: 'someone', assigneeID: 'someone', approverID: 'someone' }),
        task('failed', { id: 'not-a-uuid' }),
      ],
      workflows: [flow, workflow('completed'), workflow('failed'), workflow('stopped')],
    };
    const owner = attentionItems(record, OWNER, NOW_MS);
    assert.deepEqual(owner.map((item) => item.kind).sort(), ['approval', 'approval', 'completed', 'completed', 'failed', 'failed', 'failed', 'input', 'interrupted', 'review']);
    const step = owner.find((item) => item.key === `approval:local:${record.tasks[7].id}`);
    assert.equal(step.conversationKey, `workflow:${flow.id}`);
    assert.equal(new Set(owner.map((item) => item.key)).size, owner.length);
    assert.deepEqual(attentionItems(record, MEMBER, NOW_MS), []);
    const member = attentionItems({ tasks: [task('waiting_input', { approverID: MEMBER.id })], workflows: [] }, MEMBER, NOW_MS);
    assert.deepEqual(member.map((item) => item.kind), ['input']);
  });
});

describe('POST /attention/check', () => {
  test('names a renamed conversation by its new title', async () => {
    const failed = task('failed');
    const client = await ownerWith({ tasks: [failed] });
    const key = `local:${failed.id}`;
    assert.equal((await check(client)).items.find((item) => item.conversationKey === key).title, '任务 failed');
    assert.equal((await client.api('/ui/conversation', { key, title: '周报复核' })).status, 200);
    assert.equal((await check(client)).items.find((item) => item.conversationKey === key).title, '周报复核');
  });

  test('announces what is new since the previous check, once', async () => {
    const waiting = task('waiting_approval');
    const client = await ownerWith({ tasks: [waiting] });
    const first = await check(client);
    assert.deepEqual(first.notifications, []);
    assert.deepEqual(first.preferences, { enabled: true, quietUntil: null, completionSound: 'chime' });
    assert.deepEqual(first.items.map((item) => [item.kind, item.conversationKey, item.detail]), [['approval', `local:${waiting.id}`, '等待你的审批']]);

    const { key, answers } = await completeWorkflow(client);
    assert.deepEqual(answers.flatMap((answer) => answer.notifications), [{ kind: 'completed', conversationKey: key }]);
    assert.deepEqual((await check(client)).notifications, []);
  });

  test('announces nothing while notifications are off or a quiet period runs, and not later either', async () => {
    const client = await ownerWith({});
    await check(client);
    for (const preferences of [
      { enabled: false, quietUntil: null, completionSound: 'bell' },
      { enabled: true, quietUntil: Date.now() + 60_000, completionSound: 'bell' },
    ]) {
      assert.deepEqual((await client.api('/attention/preferences', preferences)).json, preferences);
      const { answers } = await completeWorkflow(client);
      assert.deepEqual(answers.flatMap((answer) => answer.notifications), []);
      assert.deepEqual(answers.at(-1).preferences, preferences);
    }
    await client.api('/attention/preferences', { enabled: true, quietUntil: null, completionSound: 'bell' });
    assert.deepEqual((await check(client)).notifications, []);
  });
});

describe('news is a transition', () => {
  const HOUR = 3_600_000;

  test('a conversation restored from the recycle bin raises no notification; its next run does', async () => {
    const finished = task('accepted', { updatedAt: new Date(Date.now() - HOUR).toISOString() });
    const failed = task('failed', { updatedAt: new Date(Date.now() - 50 * HOUR).toISOString() });
    const client = await ownerWith({ tasks: [finished, failed] });
    const keys = [`local:${finished.id}`, `local:${failed.id}`];
    const listed = (answer) => answer.items.map((item) => item.conversationKey).sort();
    assert.deepEqual(listed(await check(client)), [...keys].sort());
    for (const key of keys) assert.equal((await client.api('/history/trash', { key })).status, 200);
    assert.deepEqual(listed(await check(client)), []);
    for (const key of keys) assert.equal((await client.api('/history/restore', { key })).status, 200);
    const restored = await check(client);
    assert.deepEqual([listed(restored), restored.notifications], [[...keys].sort(), []]);

    // Once back, the conversation is known: its next completion is news again.
    assert.equal((await client.api(`/tasks/${finished.id}/messages`, { text: '再检查一次', confirmed: true, requestID: randomUUID() })).status, 200);
    const announced = [];
    for (let tries = 0; announced.length === 0; tries += 1) {
      assert.ok(tries < 500, 'the run never finished');
      await new Promise((resolve) => setTimeout(resolve, 10));
      announced.push(...(await check(client)).notifications);
    }
    assert.deepEqual(announced, [{ kind: 'completed', conversationKey: keys[0] }]);
  });

  test('a completed run stays listed for 24 hours after it finished, then leaves; a failed one stays', async () => {
    let nowMs = Date.parse('2026-03-02T08:00:00.000Z');
    const finished = task('accepted', { updatedAt: new Date(nowMs - HOUR).toISOString() });
    const failed = task('failed', { updatedAt: new Date(nowMs - 2 * HOUR).toISOString() });
    const client = await ownerWith({ tasks: [finished, failed] }, () => nowMs);
    const kinds = async () => (await check(client)).items.map((item) => item.kind);
    assert.deepEqual(await kinds(), ['completed', 'failed']);
    nowMs += 23 * HOUR - 1;
    assert.deepEqual(await kinds(), ['completed', 'failed']);
    nowMs += 1;
    assert.deepEqual(await kinds(), ['failed']);
  });
});

describe('POST /attention/preferences', () => {
  test('refuses malformed preferences and keeps valid ones per person across a restart', async () => {
    const client = await ownerWith({});
    for (const body of [
      [], { enabled: 'yes', quietUntil: null, completionSound: 'bell' }, { enabled: true, quietUntil: -1, completionSound: 'bell' },
      { enabled: true, quietUntil: 1.5, completionSound: 'bell' }, { enabled: true, quietUntil: null, completionSound: 'Bell' },
      { enabled: true, completionSound: 'bell' },
    ]) {
      assert.equal((await client.api('/attention/preferences', body)).status, 400, JSON.stringify(body));
    }
    const saved = { enabled: false, quietUntil: 1_900_000_000_000, completionSound: 'pulse' };
    assert.deepEqual((await client.api('/attention/preferences', { ...saved, extra: 1 })).json, saved);

    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const second = new TestClient(Number(new URL(again.url).port));
      await second.signInDesktop();
      assert.deepEqual((await second.api('/attention/check', {})).json.preferences, saved);
    } finally {
      await again.close();
    }
  });
});
