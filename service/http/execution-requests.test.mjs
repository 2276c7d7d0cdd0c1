import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { LONG_CONVERSATION_TASK_ID, longReplyText } from '../seed/long-conversation.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const PEER_ID = 'PeerPeerPeerPeerPeerPeerPeer0001';
const TASK_ID = '11111111-1111-4111-8111-111111111111';
const REMOTE_ID = '22222222-2222-4222-8222-222222222222';
const question = { id: 'q1', questions: [{ question: 'Which?' }, { question: 'Why?' }] };

function waitingTask(overrides = {}) {
  return {
    id: TASK_ID, title: 't', description: 'd', criteria: '', state: 'waiting_approval', version: 1, sessionID: 'ses_1', runAfter: 1,
    messages: [], approvals: [{ id: 'a1', permission: 'bash', metadata: { command: 'ls' } }], questions: [question],
    creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id, approvalMode: 'ask', model: null, reasoningEffort: null,
    projectID: null, inputFiles: [], artifacts: [], error: null, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
    ...overrides,
  };
}

async function signedIn(scenario) {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], engine: { stepDelayMs: 5, streamChunkMs: 1 }, ...scenario } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

const task = async (client) => (await client.api(`/tasks/${TASK_ID}`)).json.task;

describe('a local task\'s requests', () => {
  test('each is answered once; the run continues once all are answered', async () => {
    const client = await signedIn({ records: { tasks: [waitingTask()] } });
    assert.equal((await client.api(`/tasks/${TASK_ID}/permissions/a1`, { reply: 'maybe' })).status, 400);
    assert.equal((await client.api(`/tasks/${TASK_ID}/permissions/a1`, { reply: 'once' })).status, 200);
    assert.equal((await client.api(`/tasks/${TASK_ID}/permissions/a1`, { reply: 'once' })).status, 409);
    assert.equal((await client.api(`/tasks/${TASK_ID}/permissions/unknown`, { reply: 'reject' })).status, 409);
    assert.equal((await task(client)).state, 'waiting_input');

    assert.equal((await client.api(`/tasks/${TASK_ID}/questions/q1`, { answers: [['a']] })).status, 400);
    assert.equal((await client.api(`/tasks/${TASK_ID}/questions/q1`, { answers: [['a'], ['b']] })).status, 200);
    assert.equal((await client.api(`/tasks/${TASK_ID}/questions/q1`, { answers: [['a'], ['b']] })).status, 409);
    const { json } = await client.api(`/tasks/${TASK_ID}`);
    assert.deepEqual(json.task.questions, []);
    assert.equal(json.activities.length, 2);
    assert.ok(['running', 'accepted'].includes(json.task.state));
  });

  test('a run holds on a request that arrives and streams on after the answer', async () => {
    const late = { id: 'late', permission: 'edit', patterns: ['src/**'] };
    const client = await signedIn({ records: { tasks: [waitingTask({ state: 'ready', approvals: [late], questions: [] })] } });
    assert.equal((await client.api(`/tasks/${TASK_ID}/run`, { confirmed: true, addition: 'go' })).status, 200);
    for (let tries = 0; (await task(client)).state !== 'waiting_approval'; tries += 1) {
      assert.ok(tries < 200, 'the run never held');
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    const held = (await task(client)).messages.at(-1).text;
    assert.equal((await client.api(`/tasks/${TASK_ID}/permissions/late`, { reply: 'once' })).status, 200);
    for (let tries = 0; (await task(client)).state !== 'accepted'; tries += 1) {
      assert.ok(tries < 500, 'the run never finished');
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    assert.ok((await task(client)).messages.at(-1).text.length > held.length);
  });

  test('only the approver approves', async () => {
    const client = await signedIn({ records: { tasks: [waitingTask({ approverID: 'someone-else' })] } });
    assert.equal((await client.api(`/tasks/${TASK_ID}/permissions/a1`, { reply: 'once' })).status, 403);
  });
});

describe('a remote task\'s requests', () => {
  const remoteTask = {
    id: REMOTE_ID, title: 'r', description: 'd', direction: 'outgoing', status: 'accepted', executionState: 'waiting_approval',
    executionSequence: 2, ownerNodeID: null, targetNodeID: PEER_ID, remoteApprovals: [{ id: 'ra', permission: 'bash' }],
    remoteQuestions: [], remoteArtifacts: [], controlPending: false, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
  };

  test('an answer is pending until the device takes it; stale or repeated answers are refused', async () => {
    const client = await signedIn({ engine: { stepDelayMs: 300 }, records: { network: { remoteTasks: [remoteTask] } } });
    const control = (sequence, requestID = 'ra') =>
      client.api(`/network/tasks/${REMOTE_ID}/control`, { expectedExecutionSequence: sequence, action: { kind: 'permission', requestID, reply: 'once' }, confirmed: true });
    assert.equal((await control(1)).status, 409);
    assert.equal((await control(2, 'unknown')).status, 409);
    assert.equal((await control(2)).status, 200);
    assert.equal((await client.api('/network')).json.remoteTasks[0].controlPending, true);
    assert.equal((await control(2)).status, 409);
    for (let tries = 0; (await client.api('/network')).json.remoteTasks[0].controlPending; tries += 1) {
      assert.ok(tries < 200, 'the answer was never taken');
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    assert.deepEqual((await client.api('/network')).json.remoteTasks[0].remoteApprovals, []);
  });
});

describe('the long conversation', () => {
  test('seeds 200 messages and streams a long reply on request', async () => {
    const client = await signedIn({ longConversation: { messages: 200 }, testControl: true });
    assert.equal((await client.api(`/tasks/${LONG_CONVERSATION_TASK_ID}`)).json.task.messages.length, 200);
    const events = await client.openEvents();
    assert.equal((await client.api('/test/long-reply', { batches: 4, intervalMs: 1 })).status, 200);
    const final = longReplyText();
    await events.next((entry) => entry.event === 'task-stream' && entry.data.message.text === final);
    events.close();
    assert.ok(Buffer.byteLength(final) >= 32 * 1024 && final.includes('```js') && final.includes('|---|'));
  });
});
