import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, describe, test } from 'node:test';

import { TEMPLATE_LIMIT } from './prompt-template-routes.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

let service;
afterEach(async () => {
  await service?.close();
  service = undefined;
});

async function signedIn(scenario = {}) {
  service = await startTestServer({ scenario: { seed: 'empty', ...scenario } });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

const create = (client, title = '周报', text = '整理本周进展。', id = randomUUID()) => client.api('/prompt-templates', { id, title, text });

describe('prompt templates', () => {
  test('a template is created, edited with its revision, and an edit from a stale copy is refused', async () => {
    const client = await signedIn();
    const made = (await create(client)).json;
    assert.match(made.revision, /^[0-9a-f]{64}$/);
    const edited = await client.api(`/prompt-templates/${made.id}`, { revision: made.revision, title: '周报 v2', text: '新的正文' });
    assert.equal(edited.status, 200);
    assert.notEqual(edited.json.revision, made.revision);
    const stale = await client.api(`/prompt-templates/${made.id}`, { revision: made.revision, title: 'x', text: 'y' });
    assert.deepEqual([stale.status, stale.json.error], [409, 'prompt_template_conflict']);
    assert.deepEqual((await client.api(`/prompt-templates/${made.id}`)).json, edited.json);
    const removed = await client.api(`/prompt-templates/${made.id}/delete`, { revision: edited.json.revision });
    assert.equal(removed.status, 200);
    const gone = await client.api(`/prompt-templates/${made.id}`);
    assert.deepEqual([gone.status, gone.json.error], [404, 'prompt_template_missing']);
  });

  test('the newest save comes first', async () => {
    const client = await signedIn();
    const first = (await create(client, 'a')).json;
    await create(client, 'b');
    await client.api(`/prompt-templates/${first.id}`, { revision: first.revision, title: 'a2', text: 'text' });
    assert.deepEqual((await client.api('/prompt-templates')).json.templates.map((template) => template.title), ['a2', 'b']);
  });

  for (const [name, body] of [
    ['an 81-character title', { title: 'x'.repeat(81), text: 't' }],
    ['a title with a line break', { title: 'a\nb', text: 't' }],
    ['a blank text', { title: 'a', text: '   ' }],
    ['a text over 12,000 characters', { title: 'a', text: 'x'.repeat(12_001) }],
    ['a text with NUL', { title: 'a', text: 'a\u0000b' }],
    ['an extra key', { title: 'a', text: 't', pinned: true }],
  ]) {
    test(`refuses ${name}`, async () => {
      const client = await signedIn();
      const reply = await client.api('/prompt-templates', { id: randomUUID(), ...body });
      assert.deepEqual([reply.status, reply.json.error], [400, 'prompt_template_invalid']);
    });
  }

  test('the 101st template is refused', async () => {
    const client = await signedIn();
    for (let index = 0; index < TEMPLATE_LIMIT; index += 1) assert.equal((await create(client, `t${index}`)).status, 200);
    const reply = await create(client, 'one more');
    assert.deepEqual([reply.status, reply.json.error], [409, 'prompt_template_limit']);
  });
});

describe('editing a queued workflow message', () => {
  async function queued() {
    const client = await signedIn({ engine: { stepDelayMs: 60_000 } });
    const workflow = (await client.api('/workflows', {
      title: '周报', description: '整理周报', projectID: null, model: null, approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID(),
    })).json;
    const requestID = randomUUID();
    assert.equal((await client.api(`/workflows/${workflow.id}/messages`, { requestID, text: '补充：列出风险' })).status, 200);
    return { client, id: workflow.id, requestID };
  }

  test('the expected text is replaced, a stale edit and a missing message are refused by code', async () => {
    const { client, id, requestID } = await queued();
    const saved = await client.api(`/workflows/${id}/messages/edit`, { requestID, expectedText: '补充：列出风险', text: '补充：列出风险和对策' });
    assert.deepEqual(saved.json, { requestID, text: '补充：列出风险和对策' });
    const stale = await client.api(`/workflows/${id}/messages/edit`, { requestID, expectedText: '补充：列出风险', text: 'x' });
    assert.deepEqual([stale.status, stale.json.error], [409, 'workflow_message_edit_conflict']);
    const unknown = await client.api(`/workflows/${id}/messages/edit`, { requestID: randomUUID(), expectedText: 'a', text: 'b' });
    assert.deepEqual([unknown.status, unknown.json.error], [409, 'workflow_message_not_queued']);
    const snapshot = (await client.api('/bootstrap')).json;
    assert.equal(snapshot.workflows.find((workflow) => workflow.id === id).messages[0].text, '补充：列出风险和对策');
  });

  test('a malformed edit is refused whole', async () => {
    const { client, id, requestID } = await queued();
    for (const body of [
      { requestID, expectedText: '补充：列出风险', text: '  ' },
      { requestID, expectedText: '补充：列出风险', text: 'a\u0000' },
      { requestID, expectedText: '补充：列出风险', text: 'ok', extra: 1 },
      { requestID: 'not an id', expectedText: '补充：列出风险', text: 'ok' },
    ]) {
      const reply = await client.api(`/workflows/${id}/messages/edit`, body);
      assert.deepEqual([reply.status, reply.json.error], [400, 'workflow_message_edit_invalid']);
    }
  });
});
