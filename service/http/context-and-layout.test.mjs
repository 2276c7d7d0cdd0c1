import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { startTestServer, TestClient } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function signedIn(scenario = {}) {
  service = await startTestServer({ scenario: { seed: 'empty', engine: { stepDelayMs: 60_000 }, ...scenario } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

async function newWorkflow(client, description = '整理本周的周报并列出风险。') {
  const reply = await client.api('/workflows', {
    title: '整理周报', description, criteria: '', projectID: null, model: null, approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID(),
  });
  assert.equal(reply.status, 200);
  return reply.json.id;
}

describe('sidebar widths', () => {
  test('are null until stored, kept per person, and refused outside their limits', async () => {
    const client = await signedIn();
    assert.deepEqual((await client.api('/ui/sidebar-widths')).json, { history: null, network: null });
    assert.equal((await client.api('/ui/sidebar-widths', { history: 320, network: null })).status, 200);
    assert.deepEqual((await client.api('/ui/sidebar-widths')).json, { history: 320, network: null });
    for (const body of [{ history: 199, network: null }, { history: 300, network: 481 }, { history: 300.5, network: null }, { history: 300 }, { history: 300, network: null, extra: 1 }]) {
      assert.equal((await client.api('/ui/sidebar-widths', body)).status, 400, JSON.stringify(body));
    }
    assert.deepEqual((await client.api('/ui/sidebar-widths')).json, { history: 320, network: null });
  });
});

describe('the conversation context of a workflow', () => {
  test('a note is added, corrected and withdrawn against the current version', async () => {
    const client = await signedIn();
    const id = await newWorkflow(client);
    const state = (await client.api(`/workflows/${id}/context`)).json;
    assert.equal(state.version, 1);
    const source = { id: state.goal.id, revision: state.goal.revision, quote: '列出风险' };
    const add = { expectedVersion: 1, kind: 'constraint', text: '只列风险', source, requestID: randomUUID() };
    const added = await client.api(`/workflows/${id}/context/notes`, add);
    assert.equal(added.status, 200);
    // The same write repeated (its answer lost on the way) changes nothing twice.
    assert.deepEqual((await client.api(`/workflows/${id}/context/notes`, add)).json, added.json);
    let current = (await client.api(`/workflows/${id}/context`)).json;
    assert.equal(current.version, 2);
    assert.deepEqual(current.notes.map((note) => note.text), ['只列风险']);

    const stale = await client.api(`/workflows/${id}/context/notes`, { ...add, text: '风险与对策', requestID: randomUUID() });
    assert.deepEqual([stale.status, stale.json.error], [409, 'context_state_version_conflict']);

    const corrected = await client.api(`/workflows/${id}/context/notes`, {
      expectedVersion: 2, kind: 'decision', text: '风险与对策', source, supersedes: added.json.id, requestID: randomUUID(),
    });
    assert.equal(corrected.status, 200);
    current = (await client.api(`/workflows/${id}/context`)).json;
    assert.deepEqual(current.notes.map((note) => [note.kind, note.text]), [['decision', '风险与对策']]);

    const withdrawn = await client.api(`/workflows/${id}/context/notes/withdraw`, { id: corrected.json.id, expectedVersion: 3, requestID: randomUUID() });
    assert.equal(withdrawn.status, 200);
    assert.deepEqual((await client.api(`/workflows/${id}/context`)).json.notes, []);
    const history = (await client.api(`/workflows/${id}/context/notes?offset=0`)).json.notes;
    assert.deepEqual(history.map((note) => [note.text, note.withdrawn, note.supersededBy !== null]), [['风险与对策', true, false], ['只列风险', false, true]]);
  });

  test('a quote that is not in its source is refused, and the source reads in pages', async () => {
    const client = await signedIn();
    const id = await newWorkflow(client, '甲'.repeat(2_500));
    const { goal } = (await client.api(`/workflows/${id}/context`)).json;
    const refused = await client.api(`/workflows/${id}/context/notes`, {
      expectedVersion: 1, kind: 'constraint', text: 'x', source: { id: goal.id, revision: goal.revision, quote: '乙' }, requestID: randomUUID(),
    });
    assert.deepEqual([refused.status, refused.json.error], [409, 'context_note_source_changed']);
    const first = (await client.api(`/workflows/${id}/history`, { action: 'read', id: goal.id, revision: goal.revision, offset: 0, requestID: randomUUID() })).json;
    assert.deepEqual([first.content.length, first.nextOffset], [2_000, 2_000]);
    const second = (await client.api(`/workflows/${id}/history`, { action: 'read', id: goal.id, revision: goal.revision, offset: 2_000 })).json;
    assert.deepEqual([second.content.length, second.nextOffset], [500, null]);
  });
});
