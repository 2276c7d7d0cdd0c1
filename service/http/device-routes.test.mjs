import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { makeTask } from '../store/records.mjs';
import { startTestServer, TestClient, until } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
const MEMBER = { id: 'member-1', name: 'Member', owner: false, username: 'member', password: 'member-password-1' };
const PEER = 'PeerPeerPeerPeerPeerPeerPeer0001';

function peer(overrides = {}) {
  return { id: PEER, name: 'Peer', online: true, verified: true, trusted: false, channelReady: false, port: 1, addresses: [], ...overrides };
}

const LOCAL = { id: 'me', name: 'Me', local: true, online: true, channelReady: false, trusted: false };

async function owner(devices = {}, network = { local: LOCAL, nearby: [peer()] }, { clock, engine, tasks = [] } = {}) {
  service = await startTestServer({
    clock,
    scenario: { seed: 'empty', users: [OWNER], engine, records: { network, tasks, projects: [{ id: 'p1', name: 'P' }], engine: { ready: true, models: [{ id: 'm/1', name: 'M' }] } }, devices },
  });
  const client = new TestClient(service.port);
  await client.signInDesktop();
  return client;
}

describe('device routes', () => {
  test('a pairing becomes trust after both confirmations, and the channel follows', async () => {
    const client = await owner({ peerConfirmMs: 50, channelReadyMs: 50 });
    const { id } = (await client.api('/network/pairings', { nodeID: PEER })).json;
    const listed = (await client.api('/network')).json.pairings;
    assert.equal(listed.length, 1);
    assert.match(listed[0].code, /^\d{6}$/);
    await until(async () => (await client.api('/network')).json.pairings[0], (pairing) => pairing.remoteConfirmed);
    assert.equal((await client.api(`/network/pairings/${id}/confirm`, {})).status, 200);
    const net = await until(async () => (await client.api('/network')).json, (value) => value.nearby[0].channelReady);
    assert.deepEqual([net.nearby[0].trusted, net.paired.map((node) => node.id), net.pairings], [true, [PEER], []]);

    assert.equal((await client.api(`/network/nodes/${PEER}/remark`, { remark: '  Studio ' })).status, 200);
    assert.equal((await client.api('/network')).json.paired[0].remark, 'Studio');
    assert.equal((await client.api(`/network/nodes/${PEER}/remark`, { remark: null })).status, 200);
    assert.equal((await client.api('/network')).json.paired[0].remark, null);

    assert.equal((await client.api(`/network/trusted/${PEER}/revoke`, { confirmed: true })).status, 200);
    const revoked = (await client.api('/network')).json;
    assert.deepEqual([revoked.paired, revoked.nearby[0].trusted], [[], false]);
  });

  test('a pairing confirmed here after its code expired is refused, establishes no trust and is no longer listed', async () => {
    // The clock is the service's: moved on, it makes the code expire without waiting for it.
    let now = Date.now();
    const client = await owner({ peerConfirmMs: 0, pairingMinutes: 5, channelReadyMs: 0 }, undefined, { clock: () => now });
    const { id } = (await client.api('/network/pairings', { nodeID: PEER })).json;
    await until(async () => (await client.api('/network')).json.pairings[0], (pairing) => pairing.remoteConfirmed);
    now += 5 * 60_000;
    const refused = await client.api(`/network/pairings/${id}/confirm`, {});
    assert.deepEqual([refused.status, refused.json.error], [409, '配对码已过期，请重新发起配对']);
    const net = (await client.api('/network')).json;
    assert.deepEqual([net.pairings, net.nearby[0].trusted, net.paired], [[], false, []]);
  });

  test('revoking trust stops the tasks the device sent that still run here, and nothing else', async () => {
    const origin = { ownerNodeID: PEER, remoteTaskID: '44444444-4444-4444-8444-444444444444' };
    const atMs = Date.now();
    const sent = makeTask({ title: '从对方来的任务', creatorID: OWNER.id, remoteOrigin: origin, atMs });
    const sentDone = makeTask({ title: '对方的已完成任务', state: 'accepted', creatorID: OWNER.id, remoteOrigin: origin, atMs });
    const own = makeTask({ title: '本机任务', creatorID: OWNER.id, atMs });
    // The replies stream slowly enough to be under way when trust is revoked.
    const client = await owner({}, { local: LOCAL, nearby: [peer({ trusted: true, channelReady: true })], paired: [peer({ trusted: true, channelReady: true })] },
      { engine: { stepDelayMs: 5, streamChunkMs: 60_000 }, tasks: [sent, sentDone, own] });
    for (const task of [sent, own]) assert.equal((await client.api(`/tasks/${task.id}/run`, { confirmed: true })).status, 200);
    const states = async () => Object.fromEntries((await client.api('/bootstrap')).json.tasks.map((task) => [task.title, task.state]));
    assert.deepEqual(await states(), { 从对方来的任务: 'running', 对方的已完成任务: 'accepted', 本机任务: 'running' });
    assert.equal((await client.api(`/network/trusted/${PEER}/revoke`, { confirmed: true })).status, 200);
    assert.deepEqual(await states(), { 从对方来的任务: 'stopped', 对方的已完成任务: 'accepted', 本机任务: 'running' });
  });

  test('concurrency is clamped, or answered by the scenario', async () => {
    let client = await owner();
    for (const [asked, answered] of [[0, 1], [11, 10], [4, 4]]) {
      assert.deepEqual((await client.api('/network/execution-concurrency', { maxConcurrent: asked })).json, { maxConcurrent: answered });
    }
    await service.close();
    client = await owner({ concurrencyAnswer: 2 });
    assert.deepEqual((await client.api('/network/execution-concurrency', { maxConcurrent: 7 })).json, { maxConcurrent: 2 });
    assert.equal((await client.api('/bootstrap')).json.executionPolicy.maxConcurrent, 2);
  });

  test('the profile accepts only icon ids and small PNG, JPEG or WebP pictures', async () => {
    const client = await owner();
    const cases = [
      [{ name: 'Desk', icon: 'rocket' }, 200],
      [{ name: 'Desk', icon: 'data:image/png;base64,iVBORw0KGgo=' }, 200],
      [{ name: 'Desk', icon: 'data:image/gif;base64,R0lGOD' }, 400],
      [{ name: 'Desk', icon: `data:image/png;base64,${'A'.repeat(4_096)}` }, 400],
      [{ name: '  ', icon: 'monitor' }, 400],
    ];
    for (const [body, status] of cases) assert.equal((await client.api('/network/profile', body)).status, status, JSON.stringify(body).slice(0, 60));
    assert.equal((await client.api('/network')).json.local.icon, 'data:image/png;base64,iVBORw0KGgo=');
  });

  test('a discovery retry brings the scenario peers online and verified', async () => {
    const client = await owner({ retryOnline: [PEER], retryDelayMs: 20 }, { local: null, nearby: [peer({ online: false, verified: false })] });
    assert.equal((await client.api('/network/diagnostics/retry', {})).status, 200);
    const net = await until(async () => (await client.api('/network')).json, (value) => value.nearby[0].online);
    assert.equal(net.nearby[0].verified, true);
    assert.equal(net.diagnostics.lastProbe.stage, 'verified');
  });

  test('the execution policy needs a listed project and model to switch on', async () => {
    const client = await owner();
    const on = { enabled: true, approvalMode: 'auto', projectID: 'p1', model: 'm/1', reasoningEffort: null, confirmed: true };
    assert.equal((await client.api('/network/execution-policy', { ...on, projectID: 'gone' })).status, 400);
    assert.equal((await client.api('/network/execution-policy', on)).status, 200);
    const policy = (await client.api('/bootstrap')).json.executionPolicy;
    assert.deepEqual([policy.enabled, policy.approvalMode, policy.projectID], [true, 'auto', 'p1']);
    assert.ok(policy.updatedAt);
  });

  test('only the owner changes devices', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER, MEMBER], records: { network: { nearby: [peer()] } } } });
    const client = new TestClient(service.port);
    assert.equal((await client.api('/auth/login', { username: 'member', password: MEMBER.password })).status, 200);
    for (const path of ['/network/pairings', '/network/execution-concurrency', '/network/profile']) {
      assert.equal((await client.api(path, { nodeID: PEER, maxConcurrent: 2, name: 'x', icon: 'bot' })).status, 403, path);
    }
  });
});
