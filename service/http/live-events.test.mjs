import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { afterEach, describe, test } from 'node:test';

import { EventHub } from './events.mjs';
import { startServer } from './server.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const TASK_ID = '0d5c7a56-43e1-4f6b-8a55-7b2b1d5f9c11';
const liveTask = {
  id: TASK_ID, title: 't', description: 'd', criteria: '', state: 'running', version: 3, sessionID: 'ses_live', runAfter: 2,
  messages: [], approvals: [], questions: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id, approvalMode: 'ask',
  model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null,
  createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
};

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function signedIn() {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], testControl: true, records: { tasks: [liveTask] } } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return { client, control: new TestClient(service.port) };
}

describe('the live event stream', () => {
  test('pushed events reach every stream in order', async () => {
    const { client, control } = await signedIn();
    const streams = [await client.openEvents(), await client.openEvents()];
    for (const event of ['update', 'delta', 'network']) {
      assert.equal((await control.api('/test/events', { event, data: { n: event } })).status, 200);
    }
    assert.equal((await control.api('/test/events', { event: 'evil\ndata: x' })).status, 400);
    for (const stream of streams) {
      await stream.next((entry) => entry.event === 'network');
      assert.deepEqual(stream.events.map((entry) => entry.event), ['connected', 'update', 'delta', 'network']);
      stream.close();
    }
  });

  test('a streamed message grows in place and is kept in the records', async () => {
    const { client, control } = await signedIn();
    const stream = await client.openEvents();
    for (const text of ['正在', '正在分析']) {
      await control.api('/test/task-message', { taskID: TASK_ID, message: { id: 'm1', text } });
    }
    const last = await stream.next((entry) => entry.event === 'task-stream' && entry.data.message.text === '正在分析');
    assert.deepEqual(
      { taskID: last.data.taskID, sessionID: last.data.sessionID, runAfter: last.data.runAfter, streamVersion: last.data.message.streamVersion },
      { taskID: TASK_ID, sessionID: 'ses_live', runAfter: 2, streamVersion: 2 },
    );
    const task = (await client.api('/bootstrap')).json.tasks[0];
    assert.deepEqual(task.messages.map((message) => [message.id, message.text]), [['m1', '正在分析']]);
    stream.close();
  });

  test('a failed stream answers 5xx as often as asked, then connects again', async () => {
    const { client, control } = await signedIn();
    const stream = await client.openEvents();
    await control.api('/test/stream-failure', { status: 502, count: 2 });
    await assert.rejects(stream.next((entry) => entry.event === 'never'));
    for (const expected of [502, 502, 200]) {
      const attempt = await client.openEvents();
      assert.equal(attempt.status, expected);
      if (expected === 200) assert.equal((await attempt.next((entry) => entry.event === 'connected')).event, 'connected');
      attempt.close();
    }
  });
});

describe('a page that stops reading', () => {
  /** A response whose socket takes nothing more once `stalled` is set. */
  function fakeStream() {
    const request = new EventEmitter();
    const response = Object.assign(new EventEmitter(), {
      stalled: false, written: 0, destroyed: false,
      writeHead() {},
      write() { this.written += 1; return !this.stalled; },
      destroy() { this.destroyed = true; this.emit('close'); },
      end() {},
    });
    return { request, response };
  }

  test('is dropped after a run of refused writes; a drain in time keeps it', () => {
    const hub = new EventHub({ keepaliveMs: 0, stalledWrites: 3 });
    const stalled = fakeStream();
    const slow = fakeStream();
    hub.attach(stalled.request, stalled.response, { userId: 'u', token: 'a' });
    hub.attach(slow.request, slow.response, { userId: 'u', token: 'b' });
    stalled.response.stalled = true;
    slow.response.stalled = true;
    hub.broadcast('update', {});
    hub.broadcast('update', {});
    slow.response.emit('drain');
    hub.broadcast('update', {});
    assert.deepEqual([stalled.response.destroyed, slow.response.destroyed, hub.clients.size], [true, false, 1]);
    const writesWhenDropped = stalled.response.written;
    for (let count = 0; count < 10; count += 1) hub.broadcast('update', {});
    assert.equal(stalled.response.written, writesWhenDropped);
    assert.equal(slow.response.destroyed, true);
    hub.close();
  });
});

describe('after a restart', () => {
  test('runs that were live are interrupted; tasks waiting for a person still wait, and an answer runs them on', async () => {
    const approval = { id: 'approval-1', permission: 'bash', metadata: { command: 'npm test' }, patterns: [] };
    const waiting = {
      ...liveTask, id: '6a1f3c1e-2b7d-4c55-9e0a-1d2c3b4a5f61', state: 'waiting_approval', sessionID: 'ses_waiting', approvals: [approval],
    };
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], records: { tasks: [liveTask, waiting] }, engine: { stepDelayMs: 1, streamChunkMs: 1, chunkCharacters: 400 } } });
    await service.stop();
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: { engine: { stepDelayMs: 1, streamChunkMs: 1, chunkCharacters: 400 } } });
    try {
      const second = new TestClient(Number(new URL(again.url).port));
      await second.signInDesktop();
      const states = () => second.api('/bootstrap').then((reply) => reply.json.tasks.map((task) => task.state));
      assert.deepEqual(await states(), ['interrupted', 'waiting_approval']);
      const answered = await second.api(`/tasks/${waiting.id}/permissions/${approval.id}`, { reply: 'once' });
      assert.equal(answered.status, 200, answered.text);
      const stream = await second.openEvents();
      for (let seen = 0; (await states())[1] !== 'accepted'; seen = stream.events.length) {
        await stream.next((entry) => entry.event === 'update', seen);
      }
    } finally {
      await again.close();
    }
  });
});
