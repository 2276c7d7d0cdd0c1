import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { snapshotWhen, startTestServer, TestClient } from '../http/test-support.mjs';
import { DELIVERY_NOTES_FILE, PEER_TABLE_FILE, REPLY_FILE } from './result-files.mjs';

const FAST = { stepDelayMs: 5, streamChunkMs: 1, chunkCharacters: 80, remoteRunMs: 10 };
const OWNER = { id: 'owner-1', name: 'Owner', owner: true };

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function signedIn(scenario) {
  service = await startTestServer({ scenario });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  const stream = await client.openEvents();
  /** The snapshot once `check` holds for it. */
  const when = (check) => snapshotWhen(client, stream, check);
  return { client, when };
}

const routeOf = (attempt) => `/task-files/${attempt.kind}/${attempt.executionID}`;

// The deadline only catches a hung test.
describe('result files of the engine runs', { timeout: 60_000 }, () => {
  test('a collaborative round leaves the peer table on the peer until fetched, and delivers notes here', async () => {
    const { client, when } = await signedIn({ engine: { ...FAST, workflow: { plan: 'collaborative' } }, taskFiles: { remotePolls: 2 } });
    const created = await client.api('/workflows', {
      title: '整理周报', description: '整理本周的周报并列出风险。', criteria: '', projectID: null, model: null,
      approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID(),
    });
    const snapshot = await when((current) => current.workflows.find((each) => each.id === created.json.id)?.state === 'completed');
    const workflow = snapshot.workflows.find((each) => each.id === created.json.id);
    const last = (id) => workflow.steps.find((each) => each.id === id).attempts.at(-1);
    assert.deepEqual(workflow.steps.map((step) => [step.id, step.attempts.at(-1).outputFiles.map((file) => file.name)]), [
      ['s1', []], ['s2', [PEER_TABLE_FILE]], ['s3', [DELIVERY_NOTES_FILE]],
    ]);

    const peerRun = last('s2');
    const [described] = peerRun.outputFiles;
    const reported = async () => (await client.api(routeOf(peerRun))).json.results;
    const [kept] = await reported();
    assert.deepEqual(
      [kept.id, kept.state, kept.bytes, kept.sourceNodeID, kept.sourcePath],
      [described.id, 'remote', described.bytes, peerRun.nodeID, `/srv/tarnwey/results/${PEER_TABLE_FILE}`],
    );
    assert.notEqual(peerRun.nodeID, snapshot.network.local.id);
    // Its bytes are not here before it arrived.
    assert.equal((await client.api(`${routeOf(peerRun)}/${described.id}/document`)).status, 404);
    assert.deepEqual((await client.api(`${routeOf(peerRun)}/fetch`, { fileID: described.id })).json, { accepted: true });
    assert.deepEqual((await reported()).map((file) => file.state), ['receiving']);
    assert.deepEqual((await reported()).map((file) => [file.state, file.receivedBytes]), [['complete', described.bytes]]);
    const table = (await client.api(`${routeOf(peerRun)}/${described.id}/document`)).json;
    assert.deepEqual(table.rows.slice(0, 2), [['指标', '本周', '上周'], ['完成任务', '18', '15']]);

    const closing = last('s3');
    const [notes] = (await client.api(routeOf(closing))).json.results;
    assert.deepEqual([notes.id, notes.state, notes.sourceNodeID], [closing.outputFiles[0].id, 'complete', undefined]);
    const text = (await client.api(`${routeOf(closing)}/${notes.id}/text`)).json.text;
    for (const title of workflow.steps.map((step) => step.title)) assert.match(text, new RegExp(`- ${title}：\\S`));
    // One line per step, however long the steps' replies are.
    assert.equal(text.trim().split('\n').filter((line) => line.startsWith('- ')).length, workflow.steps.length);
    assert.equal(text.trim().split('\n').length, workflow.steps.length + 2);
  });

  test('a conversation task that ran writes its reply as a result; a run stopped before its end writes nothing', async () => {
    const task = (title, overrides = {}) => ({
      id: randomUUID(), title, description: '修复表单校验', criteria: '', state: 'review', version: 1, sessionID: 'ses_1', runAfter: 1,
      messages: [], approvals: [], questions: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id,
      approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null,
      createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z', ...overrides,
    });
    // An open approval holds the second run before its first piece, so it cannot end before the stop.
    const approval = { id: 'approval-1', title: '运行命令', description: 'npm test', createdAt: '2026-01-01T00:00:00.000Z' };
    const [done, stopped] = [task('校验修复'), task('停下的任务', { approvals: [approval] })];
    const { client, when } = await signedIn({ seed: 'empty', users: [OWNER], engine: FAST, records: { tasks: [done, stopped] } });
    for (const each of [done, stopped]) {
      assert.equal((await client.api(`/tasks/${each.id}/messages`, { text: '再检查一次', confirmed: true, requestID: randomUUID() })).status, 200);
    }
    await when((current) => current.tasks.find((each) => each.id === stopped.id).state === 'waiting_approval');
    assert.equal((await client.api(`/tasks/${stopped.id}/stop`, {})).json.state, 'stopped');
    const snapshot = await when((current) => current.tasks.find((each) => each.id === done.id).state === 'accepted');
    const reply = snapshot.tasks.find((each) => each.id === done.id).messages.at(-1).text;
    const [file] = (await client.api(`/task-files/local/${done.id}`)).json.results;
    assert.deepEqual([file.name, file.state], [REPLY_FILE, 'complete']);
    assert.equal((await client.api(`/task-files/local/${done.id}/${file.id}/text`)).json.text, `# 校验修复\n\n${reply}\n`);
    assert.deepEqual((await client.api(`/task-files/local/${stopped.id}`)).json.results, []);
  });
});
