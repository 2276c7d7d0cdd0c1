import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { rebuildResourceDirectory } from './resource-routes.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

const LOCAL = { id: 'L'.repeat(32), name: 'here' };
const ONLINE = { id: 'O'.repeat(32), name: 'build', online: true, worker: { projects: [{ id: 'rp', name: 'remote-web' }] } };
const OFFLINE = { id: 'F'.repeat(32), name: 'laptop', online: false };
const record = (fields = {}) => ({
  network: { local: LOCAL, paired: [ONLINE, OFFLINE] },
  projects: [{ id: 'p1', name: 'web', directory: '/srv/web' }],
  engine: { ready: true, models: [{ id: 'm', name: 'Model' }] },
  executionPolicy: { projectID: null },
  resourceDirectory: [{ nodeID: OFFLINE.id, status: 'current', head: { state: 'ready', workspaceName: 'old-dir' } }],
  ...fields,
});

describe('rebuildResourceDirectory', () => {
  test('every machine gets its status; an offline one keeps its last directory', () => {
    const [local, online, offline] = rebuildResourceDirectory(record(), {}, 0);
    assert.deepEqual([local.status, local.head.state, local.head.workspaceID, local.head.capabilities[0].status], ['current', 'ready', 'p1', 'available']);
    assert.deepEqual([online.status, online.head.workspaceName], ['current', 'remote-web']);
    assert.deepEqual([offline.status, offline.head.workspaceName], ['offline', 'old-dir']);
  });

  test('scenario statuses by id or name, and no project means unconfigured', () => {
    const entries = rebuildResourceDirectory(record({ projects: [] }), { [ONLINE.name]: 'timeout', [LOCAL.id]: 'bogus' }, 0);
    assert.deepEqual(entries.map((entry) => [entry.status, entry.head?.state]), [['current', 'unconfigured'], ['timeout', undefined], ['offline', 'ready']]);
  });
});

describe('POST /resources/refresh', () => {
  let service;
  afterEach(async () => { await service?.close(); });

  test('rebuilds the snapshot directory for the owner only', async () => {
    service = await startTestServer({
      scenario: { users: [{ name: 'M', username: 'member', password: 'member-password-1' }], resourceStatuses: { 构建服务器: 'stale' } },
    });
    const owner = new TestClient(service.port);
    await owner.signInDesktop();
    assert.equal((await owner.api('/resources/refresh', {})).status, 200);
    const directory = (await owner.api('/bootstrap')).json.resourceDirectory;
    assert.deepEqual(directory.map((entry) => entry.status), ['current', 'stale', 'offline']);

    const member = new TestClient(service.port);
    await member.api('/auth/login', { username: 'member', password: 'member-password-1' });
    assert.equal((await member.api('/resources/refresh', {})).status, 403);
  });
});
