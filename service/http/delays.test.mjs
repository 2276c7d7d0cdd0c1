import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { DelayTable } from './delays.mjs';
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

test('a delayed route answers late, and a route that never answers holds until the client gives up', async () => {
  service = await startTestServer({ scenario: { testControl: true, delays: [{ path: '/auth/state', delayMs: 150, times: 1 }] } });
  const started = Date.now();
  assert.equal((await service.client.api('/auth/state')).status, 200);
  assert.ok(Date.now() - started >= 140);

  assert.equal((await service.client.api('/test/delays', { method: 'GET', path: '/auth/state', delayMs: null, times: 1 })).status, 200);
  const aborted = await fetch(`${service.url}/api/auth/state`, {
    headers: { 'X-Tarnwey-Request': '1' },
    signal: AbortSignal.timeout(200),
  }).then(() => 'answered', (failure) => failure.name);
  assert.equal(aborted, 'TimeoutError');
  // The held request used the delay up; the next one answers at once.
  assert.equal((await service.client.api('/auth/state')).status, 200);
  assert.equal((await service.client.api('/test/delays', { path: '/x', delayMs: -5 })).status, 400);
});
