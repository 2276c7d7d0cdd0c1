import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { startServer } from './server.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

const NODE_ID = /^[A-Za-z0-9_-]{32}$/;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function signedIn(options) {
  service = await startTestServer(options);
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

describe('the demonstration workspace', () => {
  test('a new data directory shows people, an engine, three devices and conversations in several states', async () => {
    const client = await signedIn();
    const { json: snapshot, status } = await client.api('/bootstrap');
    assert.equal(status, 200);
    assert.equal(snapshot.user.owner, true);
    assert.ok(snapshot.users.length >= 2);
    assert.equal(snapshot.engine.ready, true);
    assert.ok(snapshot.engine.models.length > 0);
    assert.ok(snapshot.engine.models.some((model) => model.id === snapshot.defaultModel));
    assert.equal(snapshot.network.local.local, true);
    assert.equal(snapshot.network.paired.length, 2);
    for (const node of [snapshot.network.local, ...snapshot.network.paired]) assert.match(node.id, NODE_ID);
    assert.ok(new Set(snapshot.tasks.map((task) => task.state)).size >= 3);
    assert.ok(new Set(snapshot.workflows.map((workflow) => workflow.state)).size >= 2);
    for (const task of snapshot.tasks) {
      assert.match(task.id, UUID);
      assert.match(task.createdAt, ISO);
      assert.ok(task.messages.length > 0);
    }
    const stepTasks = new Set(snapshot.workflows.flatMap((workflow) => workflow.steps.flatMap((step) => step.attempts.map((attempt) => attempt.executionID))));
    assert.ok(snapshot.tasks.some((task) => task.collaboration && stepTasks.has(task.id)));
    for (const key of ['projects', 'executionPolicy', 'conversationPreferences', 'directoryAliases', 'resourceDirectory', 'conversationTrash']) {
      assert.ok(key in snapshot, key);
    }
    assert.equal(snapshot.conversationDrafts, null);
    assert.ok(!JSON.stringify(snapshot).includes('password'));
  });

  test('online devices report fresh samples; the network call gives the same part', async () => {
    const client = await signedIn();
    const before = Date.now();
    const { json: network } = await client.api('/network');
    const online = network.paired.find((node) => node.online);
    const offline = network.paired.find((node) => !node.online);
    assert.ok(Date.parse(online.lastContactAt) >= before - 1000);
    assert.ok(Date.parse(online.worker.load.sampledAt) >= before - 1000);
    assert.equal(offline.lastContactAt, null);
    assert.deepEqual(network.paired.map((node) => node.id), (await client.api('/bootstrap')).json.network.paired.map((node) => node.id));
  });

  test('the records outlive a restart and are not seeded again', async () => {
    const client = await signedIn();
    const first = (await client.api('/bootstrap')).json;
    const stored = JSON.parse(readFileSync(join(service.dataDir, 'workspace.json'), 'utf8'));
    assert.deepEqual(stored.tasks.map((task) => task.id), first.tasks.map((task) => task.id));
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const second = new TestClient(Number(new URL(again.url).port));
      await second.signInDesktop();
      const snapshot = (await second.api('/bootstrap')).json;
      assert.deepEqual(snapshot.tasks.map((task) => task.id), first.tasks.map((task) => task.id));
      assert.equal(snapshot.user.id, first.user.id);
    } finally {
      await again.close();
    }
  });
});

describe('scenario seeds', () => {
  test('an empty seed has no owner and no conversations, but an engine and this device', async () => {
    service = await startTestServer({ scenario: { seed: 'empty' } });
    const client = new TestClient(service.port);
    assert.deepEqual((await client.api('/auth/state')).json, { setupRequired: true });
    await client.signInDesktop();
    const snapshot = (await client.api('/bootstrap')).json;
    assert.deepEqual([snapshot.tasks, snapshot.workflows, snapshot.network.paired], [[], [], []]);
    assert.equal(snapshot.engine.ready, true);
    assert.notEqual(snapshot.network.local, null);
  });

  test('scenario records replace the seeded ones, the network member by member', async () => {
    const task = { id: '6a1f3c1e-2b7d-4c55-9e0a-1d2c3b4a5f60', title: 'scenario task', state: 'running', messages: [] };
    const client = await signedIn({
      scenario: {
        seed: 'empty',
        users: [{ id: 'u-owner', name: 'Owner', owner: true }],
        records: { tasks: [task], engine: { ready: false, error: 'engine down', version: '', models: [] }, network: { paired: [] } },
      },
    });
    const snapshot = (await client.api('/bootstrap')).json;
    assert.deepEqual(snapshot.tasks, [task]);
    assert.equal(snapshot.engine.ready, false);
    assert.equal(snapshot.user.id, 'u-owner');
    assert.notEqual(snapshot.network.local, null);
  });

  test('a long history seeds finished conversations of the owner, each with a few messages, newest first', async () => {
    const client = await signedIn({ scenario: { seed: 'empty', users: [{ id: 'u-owner', name: 'Owner', owner: true }], manyConversations: { count: 3 } } });
    const snapshot = (await client.api('/bootstrap')).json;
    assert.deepEqual(snapshot.tasks.map((task) => [task.title, task.creatorID, task.state, task.messages.length]), [
      ['Conversation 0: tidy the release checklist', 'u-owner', 'accepted', 3],
      ['Conversation 1: tidy the release checklist', 'u-owner', 'accepted', 3],
      ['Conversation 2: tidy the release checklist', 'u-owner', 'accepted', 3],
    ]);
    assert.ok(Date.parse(snapshot.tasks[0].updatedAt) > Date.parse(snapshot.tasks[2].updatedAt));
    assert.equal(new Set(snapshot.tasks.map((task) => task.id)).size, 3);
  });

  test('a scenario fault answers the named call', async () => {
    const client = await signedIn({ scenario: { faults: [{ method: 'GET', path: '/bootstrap', status: 500, error: 'boom', times: 1 }] } });
    const failed = await client.api('/bootstrap');
    assert.deepEqual([failed.status, failed.json], [500, { error: 'boom' }]);
    assert.equal((await client.api('/bootstrap')).status, 200);
  });
});
