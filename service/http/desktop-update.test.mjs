import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { DESKTOP_TOKEN, send, startTestServer } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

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
