import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { DESKTOP_TOKEN, send, snapshotWhen, startTestServer, TestClient } from './test-support.mjs';

let service;
let stream;
afterEach(async () => {
  stream?.close();
  stream = undefined;
  await service?.close();
  service = undefined;
});

function step(name, body, headers = {}) {
  return send(service.port, {
    method: 'POST',
    path: `/api/desktop-update/${name}`,
    body,
    // A header given as undefined is left out.
    headers: Object.fromEntries(Object.entries({ 'X-Tarnwey-Request': '1', 'X-Tarnwey-Desktop-Token': DESKTOP_TOKEN, ...headers })
      .filter(([, value]) => value !== undefined)),
  });
}

describe('desktop update lease', () => {
  test('grants a lease, forgets a cancelled one and leaves its record on commit', async () => {
    service = await startTestServer({ scenario: { desktopUpdate: { noExit: true, log: false } } });
    const prepared = await step('prepare', { version: '0.1.36' });
    assert.equal(prepared.status, 200);
    assert.equal(prepared.json.ready, true);
    assert.match(prepared.json.lease, /^[0-9a-f-]{36}$/);
    assert.deepEqual(Object.keys(prepared.json.blockers),
      ['tasks', 'queues', 'workflows', 'remoteTasks', 'brainTasks', 'transfers', 'operations', 'modelChecks']);

    assert.equal((await step('cancel', { lease: prepared.json.lease })).status, 200);
    assert.equal((await step('commit', { lease: prepared.json.lease })).status, 409);

    const again = await step('prepare', { version: '0.1.36' });
    assert.equal((await step('commit', { lease: again.json.lease })).status, 200);
    await new Promise((done) => setTimeout(done, 50));
    assert.deepEqual(JSON.parse(readFileSync(join(service.dataDir, 'update-shutdown.json'), 'utf8')),
      { closed: true, lease: again.json.lease, version: '0.1.36' });
  });

  test('needs the request mark and the desktop token', async () => {
    service = await startTestServer({ scenario: { desktopUpdate: { noExit: true, log: false } } });
    for (const headers of [{ 'X-Tarnwey-Request': '0' }, { 'X-Tarnwey-Desktop-Token': 'other' }, { 'X-Tarnwey-Desktop-Token': '' }]) {
      assert.equal((await step('prepare', { version: '0.1.36' }, headers)).status, 403, JSON.stringify(headers));
    }
  });

  test('answers what the scenario scripts', async () => {
    service = await startTestServer({
      scenario: { desktopUpdate: { log: false, prepare: { status: 307, body: '{"ready":true}' } } },
    });
    const prepared = await step('prepare', { version: '0.1.36' });
    assert.equal(prepared.status, 307);
    assert.equal(prepared.text, '{"ready":true}');
  });
});

describe('desktop update lease without a readable token', () => {
  for (const [name, token, headers] of [
    ['an empty token file', '', { 'X-Tarnwey-Desktop-Token': '' }],
    ['no token file', null, { 'X-Tarnwey-Desktop-Token': undefined }],
  ]) {
    test(`${name} admits nobody`, async () => {
      service = await startTestServer({ token, scenario: { desktopUpdate: { noExit: true, log: false } } });
      const reply = await step('prepare', { version: '0.1.36' }, headers);
      assert.equal(reply.status, 403);
      assert.deepEqual(reply.json, { error: 'forbidden' });
    });
  }
});

describe('the update lease and the work under way', { timeout: 60_000 }, () => {
  const OWNER = { id: 'owner-1', name: 'Owner', owner: true };

  async function signedIn(engine) {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], engine, desktopUpdate: { noExit: true, log: false } } });
    const client = new TestClient(service.port);
    await client.signInDesktop();
    stream = await client.openEvents();
    const { json } = await client.api('/workflows', { requestID: randomUUID(), title: '整理周报', description: '整理本周的周报' });
    const workflowWhen = async (check) => (await snapshotWhen(client, stream, (snapshot) => check(snapshot.workflows.find((each) => each.id === json.id))))
      .workflows.find((each) => each.id === json.id);
    return { client, id: json.id, workflowWhen };
  }

  test('is refused while a conversation\'s reply streams, naming it, and granted once it has stopped', async () => {
    const { client, id, workflowWhen } = await signedIn({ stepDelayMs: 5, streamChunkMs: 60_000 });
    await workflowWhen((workflow) => workflow?.state === 'running');
    const refused = (await step('prepare', { version: '0.1.36' })).json;
    assert.deepEqual([refused.ready, refused.lease, refused.blockers.tasks], [false, null, 1]);
    assert.equal((await client.api(`/workflows/${id}/control`, { action: 'stop' })).status, 200);
    await workflowWhen((workflow) => workflow?.state === 'stopped');
    const granted = (await step('prepare', { version: '0.1.36' })).json;
    assert.equal(granted.ready, true, JSON.stringify(granted));
  });

  test('is granted once a conversation has completed', async () => {
    const { workflowWhen } = await signedIn({ stepDelayMs: 5, streamChunkMs: 1 });
    await workflowWhen((workflow) => workflow?.state === 'completed');
    const granted = (await step('prepare', { version: '0.1.36' })).json;
    assert.deepEqual([granted.ready, granted.blockers.tasks, granted.blockers.workflows], [true, 0, 0], JSON.stringify(granted));
  });
});

describe('the log of update lease requests', () => {
  test('keeps those that passed the checks, with the token\'s value left out', async () => {
    // The log is written to the working directory (the desktop's runtime folder).
    const folder = mkdtempSync(join(tmpdir(), 'tarnwey-runtime-'));
    const before = process.cwd();
    process.chdir(folder);
    try {
      service = await startTestServer({ scenario: { desktopUpdate: { noExit: true } } });
      assert.equal((await step('prepare', { version: '0.1.36' })).status, 200);
      for (const headers of [{ 'X-Tarnwey-Desktop-Token': undefined }, { 'X-Tarnwey-Desktop-Token': 'other' }, { 'X-Tarnwey-Request': undefined }]) {
        assert.equal((await step('prepare', { version: 'x'.repeat(10_000) }, headers)).status, 403);
      }
      const text = readFileSync(join(folder, 'desktop-update-log.jsonl'), 'utf8');
      assert.ok(!text.includes(DESKTOP_TOKEN), 'the desktop token is written in the clear');
      const lines = text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
      assert.deepEqual(lines.map(({ step: name, headers, body }) => [name, headers['x-tarnwey-request'], headers['x-tarnwey-desktop-token'], body]),
        [['prepare', '1', 'matched', { version: '0.1.36' }]]);
    } finally {
      process.chdir(before);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
