// What a round of a new conversation leaves in its records: the whole reply as its outcome, the
// partial reply of a stopped execution, the attached files of each request, and the result file,
// kept across a restart of the service.
import assert from 'node:assert/strict';
import { createHash, randomUUID } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { replyFor } from '../engine/reply-text.mjs';
import { REPLY_FILE } from '../engine/result-files.mjs';
import { startServer } from './server.mjs';
import { heldTimers, snapshotWhen, startTestServer, TestClient } from './test-support.mjs';

const FAST = { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 40 };

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function signedIn(engine = FAST) {
  service = await startTestServer({ scenario: { seed: 'empty', engine } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  const stream = await client.openEvents();
  const when = (check) => snapshotWhen(client, stream, check);
  return { client, when };
}

const newWorkflow = (overrides = {}) => ({
  title: '整理周报', description: '整理本周的周报并列出风险。', criteria: '完成会话要求', projectID: null, model: null,
  approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID(), ...overrides,
});

async function upload(client, name, text) {
  const bytes = Buffer.from(text);
  const descriptor = { id: randomUUID(), name, bytes: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex'), mime: 'application/octet-stream' };
  await client.api('/task-files/uploads', descriptor);
  assert.equal((await client.api(`/task-files/uploads/${descriptor.id}/chunk`, { offset: 0, data: bytes.toString('base64') })).json.state, 'complete');
  return descriptor;
}

const lastAttempt = (workflow) => workflow.steps.at(-1).attempts.at(-1);

describe('a finished round', () => {
  test('reports the whole reply as its outcome and leaves the reply as its result file, kept after a restart', async () => {
    const { client, when } = await signedIn();
    const { id } = (await client.api('/workflows', newWorkflow())).json;
    const done = await when((snapshot) => snapshot.workflows[0]?.state === 'completed');
    const workflow = done.workflows[0];
    const attempt = lastAttempt(workflow);
    const reply = done.tasks.find((task) => task.id === attempt.executionID).messages.at(-1).text;
    assert.equal(reply, replyFor('整理本周的周报并列出风险。'));
    assert.ok(reply.includes('\n'), 'the reply has several lines');
    assert.equal(attempt.outcome.summary, reply);
    assert.equal(workflow.steps[0].checkpoint, reply);

    assert.deepEqual(attempt.outputFiles.map((file) => file.name), [REPLY_FILE]);
    const route = `/task-files/local/${attempt.executionID}`;
    const listed = async (api) => (await api(route)).json.results.map((file) => [file.id, file.state]);
    assert.deepEqual(await listed((path) => client.api(path)), [[attempt.outputFiles[0].id, 'complete']]);

    await service.stop();
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const second = new TestClient(Number(new URL(again.url).port));
      await second.signInDesktop();
      assert.deepEqual(await listed((path) => second.api(path)), [[attempt.outputFiles[0].id, 'complete']]);
      const text = (await second.api(`${route}/${attempt.outputFiles[0].id}/text`)).json.text;
      assert.equal(text, `# ${workflow.title}\n\n${reply}\n`);
      assert.ok((await second.api('/bootstrap')).json.workflows.some((each) => each.id === id));
    } finally {
      await again.close();
    }
  });

  test('stopped while its reply streams keeps what was streamed as the execution\'s record', async () => {
    const timers = heldTimers();
    const { client } = await signedIn({ ...FAST, chunkCharacters: 6, setTimeout: timers.setTimeout, clearTimeout: timers.clearTimeout });
    const { id } = (await client.api('/workflows', newWorkflow())).json;
    // The plan and the first three pieces of the reply; the stop ends the run after the fourth.
    for (let turn = 0; turn < 4; turn += 1) timers.fire();
    assert.equal((await client.api(`/workflows/${id}/control`, { action: 'stop' })).status, 200);
    timers.fire();
    assert.equal(timers.count, 0, 'nothing runs after the stop');
    const snapshot = (await client.api('/bootstrap')).json;
    const workflow = snapshot.workflows[0];
    assert.equal(workflow.state, 'stopped');
    const attempt = lastAttempt(workflow);
    const task = snapshot.tasks.find((each) => each.id === attempt.executionID);
    const partial = task.messages.at(-1).text;
    assert.equal(partial, [...replyFor('整理本周的周报并列出风险。')].slice(0, 4 * 6).join(''));
    assert.deepEqual([attempt.phase, attempt.summary, workflow.steps[0].checkpoint], ['stopped', partial, partial]);
  });
});

describe('attached files', () => {
  test('go with the request into the workflow, its round, the executing task and its inputs', async () => {
    const { client, when } = await signedIn();
    const brief = await upload(client, 'brief.txt', '周报的格式要求');
    const { id } = (await client.api('/workflows', newWorkflow({ attachmentIDs: [brief.id] }))).json;
    const first = await when((snapshot) => snapshot.workflows[0]?.state === 'completed');
    assert.deepEqual(first.workflows[0].inputFiles, [brief]);
    const firstTask = first.tasks.find((task) => task.id === lastAttempt(first.workflows[0]).executionID);
    assert.deepEqual(firstTask.inputFiles, [brief]);
    assert.deepEqual(firstTask.messages.find((message) => message.role === 'user').inputFiles, [brief]);
    assert.deepEqual(lastAttempt(first.workflows[0]).inputFiles, [brief]);
    const inputs = (await client.api(`/task-files/local/${firstTask.id}`)).json.inputs;
    assert.deepEqual(inputs.map((file) => [file.id, file.name, file.state]), [[brief.id, 'brief.txt', 'complete']]);

    const chart = await upload(client, 'chart.png', 'png bytes');
    const requestID = randomUUID();
    assert.equal((await client.api(`/workflows/${id}/messages`, { text: '再补充一张图表', attachmentIDs: [chart.id], requestID })).status, 200);
    const second = await when((snapshot) => snapshot.workflows[0].rounds?.length === 1 && snapshot.workflows[0].state === 'completed');
    const workflow = second.workflows[0];
    assert.deepEqual(workflow.messages.find((message) => message.requestID === requestID).inputFiles, [chart]);
    assert.deepEqual(workflow.inputFiles, [brief], 'the first request keeps its own files');
    const secondTask = second.tasks.find((task) => task.id === lastAttempt(workflow).executionID);
    assert.deepEqual(secondTask.inputFiles, [chart]);
  });

  test('a request naming an upload that is unknown or not yet complete is refused and creates nothing', async () => {
    const { client } = await signedIn();
    const partial = { id: randomUUID(), name: 'half.txt', bytes: 10, sha256: '0'.repeat(64), mime: 'application/octet-stream' };
    await client.api('/task-files/uploads', partial);
    for (const attachmentIDs of [[randomUUID()], [partial.id]]) {
      const refused = await client.api('/workflows', newWorkflow({ attachmentIDs }));
      assert.deepEqual([refused.status, refused.json.error], [409, '上传尚未完成，请移除此附件后重新选择。']);
    }
    assert.deepEqual((await client.api('/bootstrap')).json.workflows, []);
  });
});

describe('kept route lists', () => {
  test('name only files inside the task-file folder; an entry naming another place is not served', async () => {
    service = await startTestServer({ scenario: { seed: 'empty' } });
    await service.stop();
    const key = 'local:kept';
    const folder = join(service.dataDir, 'task-files', 'routes', Buffer.from(key).toString('hex'));
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'inside'), 'kept');
    const file = (id, path) => ({ id, name: `${id}.txt`, bytes: 4, state: 'complete', receivedBytes: 4, path, deliveries: [] });
    const outside = [file('up', '../../../outside.txt'), file('absolute', '/etc/hostname')];
    const inside = file('inside', join('routes', Buffer.from(key).toString('hex'), 'inside'));
    writeFileSync(join(folder, 'route.json'), JSON.stringify({ key, canSave: true, canPublish: false, canRetry: true, inputs: [], results: [...outside, inside] }));
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const client = new TestClient(Number(new URL(again.url).port));
      await client.signInDesktop();
      assert.deepEqual((await client.api('/task-files/local/kept')).json.results.map((entry) => entry.id), ['inside']);
      assert.equal((await client.api('/task-files/local/kept/absolute/text')).status, 404);
      assert.equal((await client.api('/task-files/local/kept/inside/text')).json.text, 'kept');
    } finally {
      await again.close();
    }
  });
});
