import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { startServer } from './server.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const MEMBER = { id: 'member-1', name: 'Mei', username: 'mei', password: 'p'.repeat(12) };

const task = (overrides = {}) => ({
  id: randomUUID(), title: '修复表单校验', description: '修复表单校验', criteria: '', state: 'review', version: 1, sessionID: 'ses_1',
  runAfter: 1, messages: [], approvals: [], questions: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id,
  approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null,
  createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', ...overrides,
});

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function ownerWith(tasks) {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER, MEMBER], records: { tasks } } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

const preferences = async (client) => (await client.api('/bootstrap')).json.conversationPreferences;

describe('conversation preferences', () => {
  test('a rename and a pin are kept, announced and survive a restart', async () => {
    const seeded = task();
    const key = `local:${seeded.id}`;
    const client = await ownerWith([seeded]);
    const stream = await client.openEvents();
    const seen = stream.events.length;
    const renamed = await client.api('/ui/conversation', { key, title: '  新的名字 ' });
    assert.deepEqual([renamed.status, renamed.json], [200, {}]);
    await stream.next((entry) => entry.event === 'update', seen);
    assert.equal((await client.api('/ui/conversation', { key, pinned: true })).status, 200);
    assert.deepEqual(await preferences(client), { [key]: { title: '新的名字', pinned: true } });
    stream.close();

    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const second = new TestClient(Number(new URL(again.url).port));
      await second.signInDesktop();
      assert.deepEqual(await preferences(second), { [key]: { title: '新的名字', pinned: true } });
    } finally {
      await again.close();
    }
  });

  test('an empty title and an unpin remove what they undo', async () => {
    const seeded = task();
    const key = `local:${seeded.id}`;
    const client = await ownerWith([seeded]);
    await client.api('/ui/conversation', { key, title: '临时名字' });
    await client.api('/ui/conversation', { key, pinned: true });
    await client.api('/ui/conversation', { key, title: '   ' });
    assert.deepEqual(await preferences(client), { [key]: { pinned: true } });
    await client.api('/ui/conversation', { key, pinned: false });
    assert.deepEqual(await preferences(client), {});
  });

  test('malformed writes are refused and change nothing', async () => {
    const seeded = task();
    const key = `local:${seeded.id}`;
    const client = await ownerWith([seeded]);
    const cases = [
      [{ key, title: 'x'.repeat(161) }, 400],
      [{ key, title: '第一行\n第二行' }, 400],
      [{ key, title: 'bell\u0007' }, 400],
      [{ key, title: 'del\u007f' }, 400],
      [{ key, title: 7 }, 400],
      [{ key, pinned: 'yes' }, 400],
      [{ key }, 400],
      [{ key: '__proto__', title: 'x' }, 400],
      [{ key: `task:${seeded.id}`, title: 'x' }, 400],
      [{ key: `workflow:${randomUUID()}`, title: 'x' }, 404],
      [{ key: `local:${randomUUID()}`, pinned: true }, 404],
    ];
    for (const [body, status] of cases) {
      assert.equal((await client.api('/ui/conversation', body)).status, status, JSON.stringify(body));
    }
    assert.deepEqual(await preferences(client), {});
    assert.equal((await client.api('/ui/conversation', { key, title: 'x'.repeat(160) })).status, 200);
  });

  test('a member renames only the conversations they may write to', async () => {
    const own = task({ creatorID: MEMBER.id, assigneeID: null });
    const others = task();
    await ownerWith([own, others]);
    const member = new TestClient(service.port);
    await member.api('/auth/login', { username: MEMBER.username, password: MEMBER.password });
    assert.equal((await member.api('/ui/conversation', { key: `local:${others.id}`, title: '别人的' })).status, 403);
    assert.equal((await member.api('/ui/conversation', { key: `local:${own.id}`, title: '我的' })).status, 200);
    assert.deepEqual(await preferences(member), { [`local:${own.id}`]: { title: '我的' } });
  });
});
