import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { after, test } from 'node:test';

import { DelayTable, waitOut } from './delays.mjs';
import { startTestServer } from './test-support.mjs';

let service;
after(() => service?.close());

test('a delay table takes well-formed entries, counts uses and matches prefixes', () => {
  const table = new DelayTable([
    { path: '/bootstrap', delayMs: 5, times: 1 },
    { method: 'post', path: '/workflows/*', delayMs: null },
    { path: '/bad', delayMs: -1 },
    { path: '/bad', delayMs: 'soon' },
  ]);
  assert.equal(table.delays.length, 2);
  assert.equal(table.take('GET', '/bootstrap')?.delayMs, 5);
  assert.equal(table.take('GET', '/bootstrap'), undefined);
  assert.equal(table.take('POST', '/workflows/abc/messages')?.delayMs, null);
  assert.equal(table.take('GET', '/workflows/abc/messages'), undefined);
});

test('a delay waits its time, and "never" waits until the client goes away', async () => {
  const response = new EventEmitter();
  const started = Date.now();
  assert.equal(await waitOut({ delayMs: 30 }, response), true);
  assert.ok(Date.now() - started >= 25);
  assert.equal(response.listenerCount('close'), 0);

  let settled = false;
  const held = waitOut({ delayMs: null }, response).then((answer) => {
    settled = true;
    return answer;
  });
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.equal(settled, false);
  response.emit('close');
  assert.equal(await held, false);
});

test('a scenario delay holds the named route; test control adds one and refuses a malformed one', async () => {
  service = await startTestServer({ scenario: { testControl: true, delays: [{ path: '/auth/state', delayMs: 150, times: 1 }] } });
  const started = Date.now();
  assert.equal((await service.client.api('/auth/state')).status, 200);
  assert.ok(Date.now() - started >= 140);
  assert.equal((await service.client.api('/auth/state')).status, 200);
  assert.equal((await service.client.api('/test/delays', { method: 'GET', path: '/auth/state', delayMs: 100, times: 1 })).status, 200);
  const again = Date.now();
  assert.equal((await service.client.api('/auth/state')).status, 200);
  assert.ok(Date.now() - again >= 90);
  assert.equal((await service.client.api('/test/delays', { path: '/x', delayMs: -5 })).status, 400);
});
