import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { startTestServer, TestClient, until } from './test-support.mjs';

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const MEMBER = { id: 'member-1', name: 'Mei', username: 'mei', password: 'p'.repeat(12) };

const task = (overrides = {}) => ({
  id: randomUUID(), title: '整理周报', description: '整理周报', criteria: '', state: 'review', version: 1, sessionID: 'ses_1',
  runAfter: 1, messages: [], approvals: [], questions: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id,
  approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null,
  createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', ...overrides,
});

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function signedIn(tasks, scenario = {}) {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER, MEMBER], records: { tasks }, ...scenario } });
  const owner = new TestClient(service.port);
  await owner.signInDesktop();
  const member = new TestClient(service.port);
  await member.api('/auth/login', { username: MEMBER.username, password: MEMBER.password });
  return { owner, member };
}

const snapshot = async (client) => (await client.api('/bootstrap')).json;

describe('the recycle bin', () => {
  test('moves a settled conversation out and back, refusing one that still runs and anyone but the owner', async () => {
    const settled = task();
    const running = task({ state: 'running' });
    const { owner, member } = await signedIn([settled, running]);
    assert.equal((await member.api('/history/trash', { key: `local:${settled.id}` })).status, 403);
    assert.equal((await owner.api('/history/trash', { key: `local:${running.id}` })).status, 409);

    const moved = await owner.api('/history/trash', { key: `local:${settled.id}` });
    assert.deepEqual(moved.json, { failed: [] });
    let state = await snapshot(owner);
    assert.deepEqual(state.tasks.map((each) => each.id), [running.id]);
    const [entry] = state.conversationTrash;
    assert.equal(entry.title, '整理周报');
    assert.ok(entry.expiresAt > entry.deletedAt);

    assert.equal((await owner.api('/history/restore', { key: `local:${settled.id}` })).status, 200);
    state = await snapshot(owner);
    assert.deepEqual(state.conversationTrash, []);
    assert.ok(state.tasks.some((each) => each.id === settled.id));
  });

  test('deletes for ever only when confirmed, and a held cleanup stays with its reason', async () => {
    const first = task();
    const second = task();
    const { owner } = await signedIn([first, second], { historyCleanup: { error: 'runtime_busy' } });
    await owner.api('/history/trash', { key: `local:${first.id}` });
    await owner.api('/history/trash', { key: `local:${second.id}` });
    assert.equal((await owner.api('/history/purge', { key: `local:${first.id}` })).status, 400);
    const purged = await owner.api('/history/purge', { key: `local:${first.id}`, confirmed: true });
    assert.deepEqual(purged.json, { failed: [`local:${first.id}`] });
    const emptied = await owner.api('/history/empty', { confirmed: true });
    assert.equal(emptied.json.failed.length, 2);
    const entries = (await snapshot(owner)).conversationTrash;
    assert.deepEqual(entries.map((each) => each.cleanup), [
      { state: 'failed', error: 'runtime_busy' },
      { state: 'failed', error: 'runtime_busy' },
    ]);
  });

  test("takes a workflow's round and planning tasks with it, and brings them back on restore", async () => {
    const planning = task({ title: '规划任务', state: 'accepted' });
    const earlier = task({ state: 'stopped' });
    const current = task({ state: 'accepted' });
    const fromPeer = task({ state: 'accepted', remoteOrigin: { ownerNodeID: 'peer-1', remoteTaskID: 'r-9' } });
    const unrelated = task();
    const remote = { id: randomUUID(), direction: 'outgoing', status: 'accepted', executionState: 'review', localTaskID: null };
    const attempt = (executionID, kind = 'local') => ({ number: 1, kind, executionID, phase: 'completed' });
    const step = (id, attempts) => ({ id, title: id, state: 'completed', dependsOn: [], attempts });
    const workflow = {
      id: randomUUID(), title: '季度报表', state: 'completed', rounds: [
        { planner: step('planner', [attempt(planning.id)]), steps: [step('s1', [attempt(earlier.id), attempt(fromPeer.id)])] },
      ],
      planner: step('planner', []), steps: [step('s1', [attempt(current.id)]), step('s2', [attempt(remote.id, 'remote')])],
      messages: [], handoffs: [], projectID: null,
    };
    const { owner } = await signedIn([planning, earlier, current, fromPeer, unrelated], {
      records: { tasks: [planning, earlier, current, fromPeer, unrelated], workflows: [workflow], network: { remoteTasks: [remote] } },
    });
    const before = await snapshot(owner);
    assert.equal((await owner.api('/history/trash', { key: `workflow:${workflow.id}` })).status, 200);
    let state = await snapshot(owner);
    assert.deepEqual(state.tasks.map((each) => each.id).sort(), [fromPeer.id, unrelated.id].sort());
    assert.deepEqual(state.network.remoteTasks, []);

    assert.equal((await owner.api('/history/restore', { key: `workflow:${workflow.id}` })).status, 200);
    state = await snapshot(owner);
    const ids = (list) => list.map((each) => each.id).sort();
    assert.deepEqual(ids(state.tasks), ids(before.tasks));
    assert.deepEqual(ids(state.network.remoteTasks), [remote.id]);
    assert.deepEqual(ids(state.workflows), [workflow.id]);
  });

  test('refuses a conversation whose run waits in the node queue, and takes it once the run has ended', async () => {
    const waiting = task({ state: 'stopped' });
    const { owner } = await signedIn([], {
      engine: { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 80 },
      records: { tasks: [waiting], nodeQueue: { version: 1, paused: true, entries: [] } },
    });
    assert.equal((await owner.api(`/tasks/${waiting.id}/run`, { confirmed: true })).status, 200);
    const refused = await owner.api('/history/trash', { key: `local:${waiting.id}` });
    assert.deepEqual([refused.status, refused.json.error], [409, '任务正在执行，请先停止']);
    const queue = (await owner.api('/node-queue')).json;
    assert.deepEqual(queue.entries.map((entry) => [entry.localTaskID, entry.state]), [[waiting.id, 'waiting']]);

    assert.equal((await owner.api('/node-queue/pause', { paused: false, expectedVersion: queue.version, operationID: randomUUID() })).status, 200);
    await until(async () => (await snapshot(owner)).tasks[0].state, (state) => state === 'accepted');
    assert.equal((await owner.api('/history/trash', { key: `local:${waiting.id}` })).status, 200);
    assert.deepEqual((await owner.api('/node-queue')).json.entries, []);
  });

  test('empties the bin when nothing holds the cleanup back', async () => {
    const only = task();
    const { owner } = await signedIn([only]);
    await owner.api('/history/trash', { key: `local:${only.id}` });
    assert.deepEqual((await owner.api('/history/empty', { confirmed: true })).json, { failed: [] });
    assert.deepEqual((await snapshot(owner)).conversationTrash, []);
  });
});

describe('aliases, projects and the setup card', () => {
  test('keeps a valid alias, removes it with null, and refuses a bad one', async () => {
    const { owner } = await signedIn([]);
    const key = 'local:c:/p/x';
    for (const alias of ['a'.repeat(65), 'two\nlines', '   ', 5]) {
      assert.equal((await owner.api('/ui/directory-alias', { key, alias })).status, 400, JSON.stringify(alias));
    }
    assert.equal((await owner.api('/ui/directory-alias', { key: 'unspecified', alias: 'x' })).status, 400);
    await owner.api('/ui/directory-alias', { key, alias: ' 客户端 ' });
    assert.deepEqual((await snapshot(owner)).directoryAliases, { [key]: '客户端' });
    await owner.api('/ui/directory-alias', { key, alias: null });
    assert.deepEqual((await snapshot(owner)).directoryAliases, {});
  });

  test('registers a folder for the owner only, and remembers a dismissed setup card per person', async () => {
    const { owner, member } = await signedIn([]);
    const body = { name: 'site', directory: 'C:\\P\\site\\', trusted: true };
    assert.equal((await member.api('/projects', body)).status, 403);
    const created = await owner.api('/projects', body);
    assert.equal(created.status, 200);
    assert.deepEqual((await snapshot(owner)).projects, [{ id: created.json.id, ...{ name: 'site', directory: 'C:\\P\\site\\' } }]);

    assert.deepEqual((await owner.api('/model-settings/onboarding')).json, { dismissed: false });
    await owner.api('/model-settings/onboarding', {});
    assert.deepEqual((await owner.api('/model-settings/onboarding')).json, { dismissed: true });
    assert.deepEqual((await member.api('/model-settings/onboarding')).json, { dismissed: false });
  });
});
