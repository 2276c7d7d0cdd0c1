import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { startTestServer, TestClient, until } from './test-support.mjs';

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const MEMBER = { id: 'member-1', name: 'Mei', username: 'mei', password: 'p'.repeat(12) };
const FAST = { checkMs: 30, flowStepMs: 10 };

let service;
afterEach(async () => { await service?.close(); service = undefined; });

async function start(scenario = {}) {
  service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER, MEMBER], ...scenario } });
  const owner = new TestClient(service.port);
  await owner.signInDesktop();
  const member = new TestClient(service.port);
  await member.api('/auth/login', { username: MEMBER.username, password: MEMBER.password });
  return { owner, member };
}

const custom = (overrides = {}) => ({
  id: 'office-lan', name: ' 公司内网 ', baseURL: 'http://192.168.1.20:8000/v1///', protocol: 'chat',
  models: [{ id: 'qwen3', name: 'Qwen 3' }], context: 32768, output: 4096, keyless: false, ...overrides,
});

describe('model settings', () => {
  test('a custom connection is checked, normalised, offered as models, and its key never comes back', async () => {
    const { owner } = await start({ modelSettings: FAST });
    const refused = await owner.api('/model-settings/provider/custom', { provider: custom({ id: 'Office' }), key: 'k', shared: true });
    assert.equal(refused.status, 400);
    assert.equal(typeof refused.json.error, 'string');
    const noKey = await owner.api('/model-settings/provider/custom', { provider: custom(), shared: true });
    assert.equal(noKey.status, 400);

    const saved = await owner.api('/model-settings/provider/custom', { provider: custom(), key: ' sk-secret-123 ', shared: true });
    assert.equal(saved.status, 200);
    const providers = (await owner.api('/model-settings/providers')).text;
    assert.ok(!providers.includes('sk-secret-123'));
    const entry = JSON.parse(providers).find((provider) => provider.id === 'office-lan');
    assert.deepEqual(entry.custom, { ...custom(), name: '公司内网', baseURL: 'http://192.168.1.20:8000/v1' });
    assert.ok(!readFileSync(join(service.dataDir, 'workspace.json'), 'utf8').includes('sk-secret-123'));

    // An edit without a key keeps the stored one.
    assert.equal((await owner.api('/model-settings/provider/custom', { provider: custom({ name: '家中' }), shared: true })).status, 200);
    const settings = (await owner.api('/model-settings/default', { model: 'office-lan/qwen3' })).json;
    assert.equal(settings.defaultModel, 'office-lan/qwen3');
    assert.ok((await owner.api('/bootstrap')).json.engine.models.some((model) => model.id === 'office-lan/qwen3'));
  });

  test('a check stays "testing", then ends by scenario; a stop interrupts it', async () => {
    const { owner } = await start({ modelSettings: { ...FAST, checkOutcome: 'failed' } });
    const model = (await owner.api('/model-settings')).json.models[0].id;
    assert.equal((await owner.api('/model-settings/test', { model })).status, 400);
    const started = (await owner.api('/model-settings/test', { model, confirmed: true })).json;
    assert.equal(started.checks[model].status, 'testing');
    await until(async () => (await owner.api('/model-settings')).json.checks[model].status, (status) => status === 'failed');

    await owner.api('/model-settings/test', { model, confirmed: true });
    const stopped = (await owner.api('/model-settings/test/stop', {})).json;
    assert.equal(stopped.checks[model].status, 'interrupted');
  });

  test('while busy, credentials and tests are locked but the default is not', async () => {
    const { owner } = await start({ modelSettings: { ...FAST, busy: true, busyReason: '模型操作进行中' } });
    const settings = (await owner.api('/model-settings')).json;
    assert.deepEqual([settings.busy, settings.busyReason], [true, '模型操作进行中']);
    assert.equal((await owner.api('/model-settings/provider/key', { providerID: 'deepseek', key: 'k', shared: true, account: { name: 'a' } })).status, 400);
    assert.equal((await owner.api('/model-settings/test', { model: settings.models[0].id, confirmed: true })).status, 409);
    assert.equal((await owner.api('/model-settings/default', { model: settings.models[1].id })).status, 200);
  });

  test('a second key for a provider becomes an account under its alias', async () => {
    const { owner } = await start({ modelSettings: FAST });
    await owner.api('/model-settings/provider/key', { providerID: 'deepseek', key: 'k1', shared: true, account: { name: '工作' } });
    await owner.api('/model-settings/provider/key', { providerID: 'deepseek', key: 'k2', shared: true, account: { name: '个人' } });
    const providers = (await owner.api('/model-settings/providers')).json;
    assert.equal(providers.find((provider) => provider.id === 'deepseek').accountName, '工作');
    const account = providers.find((provider) => provider.account?.providerID === 'deepseek');
    assert.deepEqual(account.account, { providerID: 'deepseek', name: '个人' });
    assert.match(account.id, /^tarnwey-account-/);
    assert.equal((await owner.api('/model-settings/provider/remove', { providerID: account.id, confirmed: true })).status, 200);
  });

  test('a code sign-in goes starting, waiting with an address, connecting, saving, connected; open is only recorded', async () => {
    const { owner, member } = await start({ modelSettings: FAST });
    assert.equal((await member.api('/model-settings/oauth')).status, 403);
    assert.equal((await owner.api('/model-settings/oauth')).json, null);
    const flow = (await owner.api('/model-settings/oauth/start', { providerID: 'anthropic', method: 0, inputs: { plan: 'max' }, shared: true, account: { name: '账号 1' } })).json;
    assert.deepEqual([flow.status, flow.mode], ['starting', 'code']);
    const waiting = await until(async () => (await owner.api('/model-settings/oauth')).json, (state) => state.status === 'waiting');
    assert.match(waiting.url, /^https:\/\//);
    assert.equal((await owner.api('/model-settings/oauth/open', { id: flow.id })).status, 200);
    assert.equal((await owner.api('/model-settings/oauth/complete', { id: flow.id })).status, 400);
    assert.equal((await owner.api('/model-settings/oauth/complete', { id: flow.id, code: 'abc' })).json.status, 'connecting');
    const done = await until(async () => (await owner.api('/model-settings/oauth')).json, (state) => state.status === 'connected');
    assert.equal(done.accountID, 'anthropic');
    assert.ok((await owner.api('/model-settings/providers')).json.find((provider) => provider.id === 'anthropic').connected);
  });

  test('a provider id that is a name of every object names no provider: renaming or removing it is refused and changes nothing', async () => {
    const { owner } = await start({ modelSettings: FAST });
    await owner.api('/model-settings/provider/key', { providerID: 'deepseek', key: 'k1', shared: true, account: { name: '工作' } });
    const before = (await owner.api('/model-settings/providers')).json;
    try {
      for (const id of ['__proto__', 'constructor', 'toString', 'hasOwnProperty']) {
        assert.equal((await owner.api('/model-settings/provider/rename', { id, name: 'Polluted' })).status, 400, id);
        assert.equal((await owner.api('/model-settings/provider/remove', { providerID: id, confirmed: true })).status, 404, id);
        const account = await owner.api('/model-settings/provider/key', { providerID: 'deepseek', key: 'k2', shared: true, account: { id, name: 'x' } });
        assert.equal(account.status, 400, id);
      }
      assert.equal(Object.hasOwn(Object.prototype, 'accountName'), false, 'a request changed every object');
      assert.deepEqual((await owner.api('/model-settings/providers')).json, before);
    } finally {
      delete Object.prototype.accountName;
    }
  });

  test('members read models but change nothing', async () => {
    const { member } = await start({ modelSettings: FAST });
    assert.equal((await member.api('/model-settings')).status, 200);
    assert.equal((await member.api('/model-settings/default', { model: 'tarnwey/coder-fast' })).status, 403);
  });
});

describe('node activity', () => {
  test('owner only; knowledge operations are reported and dismissed', async () => {
    const { owner, member } = await start({
      nodeActivity: { knowledge: [{ id: 'k1', action: 'search', status: 'failed', updatedAt: 1, completedAt: Date.now(), error: 'knowledge_busy', activeCount: 0, occurrences: 2 }] },
    });
    assert.equal((await member.api('/node-activity')).status, 403);
    const snapshot = (await owner.api('/node-activity')).json;
    assert.equal(snapshot.models.counts.active, 0);
    assert.deepEqual(snapshot.knowledge.map((entry) => entry.id), ['k1']);
    assert.deepEqual((await owner.api('/node-activity/knowledge/dismiss', { id: 'k1' })).json, { dismissed: true });
    assert.deepEqual((await owner.api('/node-activity/knowledge/dismiss', { id: 'k1' })).json, { dismissed: false });
  });
});
