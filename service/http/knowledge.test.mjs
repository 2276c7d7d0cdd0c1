import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { addKnowledgeRoutes, dismissKnowledgeActivity, knowledgeActivity } from './knowledge-routes.mjs';
import { Router } from './router.mjs';
import { startTestServer, TestClient } from './test-support.mjs';

let service;
const folders = [];
afterEach(async () => {
  await service?.close();
  service = undefined;
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

const OWNER = { name: 'Owner', username: 'owner', password: 'owner-password-1', owner: true };
const MEMBER = { name: 'Member', username: 'member', password: 'member-password-1', owner: false };
const PROJECT = { id: '11111111-2222-4333-8444-555555555555', name: 'web', directory: '/srv/web' };
const BRAIN = 'aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee';

async function start(scenario = {}) {
  service = await startTestServer({
    scenario: {
      seed: 'empty',
      users: [OWNER, MEMBER],
      records: { projects: [PROJECT] },
      knowledge: {
        brains: [
          {
            id: BRAIN,
            name: 'Research',
            nodes: [
              { nodeID: 'A'.repeat(32), nodeName: 'Build', entries: Array.from({ length: 23 }, (_, index) => ({ kind: index % 2 ? 'skill' : 'memory', name: `e${index}`, description: '', category: 'Ops/Deploy', body: `b${index}` })) },
              { nodeID: 'B'.repeat(32), nodeName: 'Laptop', online: false, entries: [] },
            ],
          },
          { id: 'ffffffff-bbbb-4ccc-8ddd-eeeeeeeeeeee', name: 'Away', online: false, nodes: [] },
        ],
      },
      ...scenario,
    },
  });
  const owner = new TestClient(service.port);
  await owner.signInDesktop();
  return owner;
}

async function signIn(user) {
  const client = new TestClient(service.port);
  const reply = await client.api('/auth/login', { username: user.username, password: user.password });
  assert.equal(reply.status, 200, reply.text);
  return client;
}

const memory = (fields = {}) => ({ name: 'Deploy notes', description: 'how we deploy', category: '项目/web/决定', body: 'first', projectID: null, ...fields });

function skillFolder(files) {
  const root = mkdtempSync(join(tmpdir(), 'tarnwey-skill-'));
  folders.push(root);
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(join(root, name, '..'), { recursive: true });
    writeFileSync(join(root, name), content);
  }
  return root;
}

describe('memories', () => {
  test('an edit needs the revision read; history keeps every revision, newest first', async () => {
    const client = await start();
    const created = (await client.api('/knowledge/memory', memory())).json;
    assert.match(created.revision, /^[0-9a-f]{64}$/);
    const read = (await client.api(`/knowledge/memory/${created.id}`)).json;
    assert.equal(read.revision, created.revision);

    const edit = { ...memory({ body: 'second' }), id: created.id, expectedRevision: read.revision };
    const edited = (await client.api('/knowledge/memory', edit)).json;
    assert.notEqual(edited.revision, created.revision);

    const stale = await client.api('/knowledge/memory', { ...edit, body: 'third' });
    assert.equal(stale.status, 409);
    assert.match(stale.json.error, /^knowledge_.*revision/);

    const history = (await client.api(`/knowledge/history/${created.id}`)).json;
    assert.deepEqual(history.map((revision) => revision.body), ['second', 'first']);
    assert.deepEqual(history.map((revision) => revision.revision), [edited.revision, created.revision]);
  });

  test('refusals: another user, a bad category, half an edit, an unknown project', async () => {
    const owner = await start();
    const member = await signIn(MEMBER);
    const cases = [
      [member, memory(), 403, 'knowledge_owner_only'],
      [owner, memory({ category: 'a//b' }), 400, 'knowledge_category_invalid'],
      [owner, memory({ category: 'Skills/con.txt' }), 400, 'knowledge_category_invalid'],
      [owner, { ...memory(), id: PROJECT.id }, 400, 'knowledge_invalid_request'],
      [owner, memory({ projectID: 'ffffffff-0000-4000-8000-000000000000' }), 400, 'knowledge_wrong_project'],
      [owner, memory({ body: 'x'.repeat(32_001) }), 400, 'knowledge_invalid_request'],
    ];
    for (const [client, body, status, error] of cases) {
      const reply = await client.api('/knowledge/memory', body);
      assert.deepEqual([reply.status, reply.json.error], [status, error], JSON.stringify(body).slice(0, 80));
    }
    assert.equal((await owner.api('/knowledge')).json.entries.length, 0);
    assert.equal((await member.api('/knowledge')).status, 200);
  });
});

describe('skills', () => {
  test('a registered folder is read, never run, and lists its files', async () => {
    const client = await start();
    const marker = join(tmpdir(), `tarnwey-ran-${process.pid}`);
    const folder = skillFolder({
      'SKILL.md': "---\nname: 'Deploy: web'\ndescription: Ships the site\n---\n\n# Steps\n",
      'scripts/run.sh': `#!/bin/sh\ntouch ${marker}\n`,
    });
    const reply = await client.api('/knowledge/skills/register', { directory: folder, projectID: PROJECT.id });
    assert.equal(reply.status, 200, reply.text);
    const [entry] = (await client.api('/knowledge')).json.entries;
    assert.deepEqual([entry.kind, entry.name, entry.description, entry.category, entry.projectID], ['skill', 'Deploy: web', 'Ships the site', 'Skills/web', PROJECT.id]);
    assert.equal(entry.directory, undefined);

    const document = (await client.api('/knowledge/read', { brainID: null, nodeID: entry.nodeID, id: entry.id })).json;
    assert.match(document.body, /# Steps/);
    assert.deepEqual(document.files.map((file) => file.path), ['SKILL.md', 'scripts/run.sh']);
    assert.equal(existsSync(marker), false);
  });

  test('folders that are not Skills are refused', async () => {
    const client = await start();
    const noManifest = skillFolder({ 'README.md': 'x' });
    const noName = skillFolder({ 'SKILL.md': '---\ndescription: d\n---\nbody' });
    const linked = join(skillFolder({}), 'link');
    symlinkSync(skillFolder({ 'SKILL.md': '---\nname: n\ndescription: d\n---\n' }), linked);
    const cases = [
      [noManifest, /manifest/],
      [noName, /frontmatter/],
      [linked, /unsafe/],
      ['relative/path', /unsafe/],
      [join(noManifest, 'missing'), /not_found/],
    ];
    for (const [directory, code] of cases) {
      const reply = await client.api('/knowledge/skills/register', { directory, projectID: null });
      assert.equal(reply.status, 400, directory);
      assert.match(reply.json.error, code);
    }
  });
});

describe('sharing, removal and organising', () => {
  test('share-many changes all named entries or none', async () => {
    const client = await start();
    const a = (await client.api('/knowledge/memory', memory({ name: 'a' }))).json;
    const b = (await client.api('/knowledge/memory', memory({ name: 'b' }))).json;
    const targets = [a, b].map(({ id, revision, updatedAt }) => ({ id, revision, updatedAt }));

    const unknownBrain = await client.api('/knowledge/share-many', { entries: targets, brains: ['nope'] });
    assert.equal(unknownBrain.status, 400);
    const staleTime = await client.api('/knowledge/share-many', { entries: [targets[0], { ...targets[1], updatedAt: '2020-01-01T00:00:00.000Z' }], brains: [BRAIN] });
    assert.deepEqual([staleTime.status, staleTime.json.error], [409, 'knowledge_catalog_changed']);
    assert.ok((await client.api('/knowledge')).json.entries.every((entry) => entry.sharedBrains.length === 0));

    assert.equal((await client.api('/knowledge/share-many', { entries: targets, brains: [BRAIN] })).status, 200);
    let entries = (await client.api('/knowledge')).json.entries;
    assert.deepEqual(entries.map((entry) => entry.sharedBrains), [[BRAIN], [BRAIN]]);

    const again = entries.map(({ id, revision, updatedAt }) => ({ id, revision, updatedAt }));
    assert.equal((await client.api('/knowledge/share-many', { entries: again, brains: [] })).status, 200);
    entries = (await client.api('/knowledge')).json.entries;
    assert.deepEqual(entries.map((entry) => entry.sharedBrains), [[], []]);

    const removed = await client.api('/knowledge/remove', { id: a.id, revision: 'f'.repeat(64) });
    assert.equal(removed.status, 409);
    assert.equal((await client.api('/knowledge/remove', { id: a.id, revision: a.revision })).status, 200);
    assert.equal((await client.api(`/knowledge/history/${a.id}`)).status, 404);
  });

  test('organising groups identical bodies and keeps every entry', async () => {
    const client = await start();
    const ids = [];
    for (const body of ['same', 'same', 'other']) ids.push((await client.api('/knowledge/memory', memory({ body }))).json.id);
    await client.api('/knowledge/organize', {});
    const catalog = (await client.api('/knowledge')).json;
    assert.equal(catalog.entries.length, 3);
    assert.deepEqual(catalog.organization.duplicates, [[ids[0], ids[1]]]);
  });
});

describe('Brain catalogues', () => {
  test('pages with next, names offline sources, refuses an offline Brain', async () => {
    const client = await start();
    const first = (await client.api('/knowledge/search', { brainID: BRAIN, text: '', category: '' })).json;
    assert.deepEqual([first.entries.length, first.next, first.unavailable], [20, 20, ['Laptop']]);
    const second = (await client.api('/knowledge/search', { brainID: BRAIN, text: '', category: '', offset: first.next })).json;
    assert.deepEqual([second.entries.length, second.next], [3, null]);
    const skills = (await client.api('/knowledge/search', { brainID: BRAIN, kind: 'skill', text: 'e1', category: 'Ops' })).json;
    assert.ok(skills.entries.length > 0 && skills.entries.every((entry) => entry.kind === 'skill' && entry.name.includes('e1')));
    const nested = (await client.api('/knowledge/search', { brainID: BRAIN, text: '', category: 'Op' })).json;
    assert.equal(nested.entries.length, 0);

    const [entry] = first.entries;
    const document = (await client.api('/knowledge/read', { brainID: BRAIN, nodeID: entry.nodeID, id: entry.id })).json;
    assert.equal(document.body, 'b0');
    const away = await client.api('/knowledge/search', { brainID: 'ffffffff-bbbb-4ccc-8ddd-eeeeeeeeeeee', text: '', category: '' });
    assert.equal(away.status, 503);
    assert.match(away.json.error, /unavailable/);
  });
});

describe('instructions', () => {
  test('kept per project with their path; a stale revision is refused', async () => {
    const client = await start();
    const main = (await client.api('/knowledge/rules/read', { projectID: null })).json;
    assert.equal(main.path, join(service.dataDir, 'AGENTS.md'));
    const project = (await client.api('/knowledge/rules/read', { projectID: PROJECT.id })).json;
    assert.deepEqual([project.body, project.path], ['', join(PROJECT.directory, 'AGENTS.md')]);

    assert.equal((await client.api('/knowledge/rules/save', { projectID: PROJECT.id, body: 'Use pnpm.', revision: project.revision })).status, 200);
    const stale = await client.api('/knowledge/rules/save', { projectID: PROJECT.id, body: 'Use npm.', revision: project.revision });
    assert.equal(stale.status, 409);
    assert.match(stale.json.error, /revision/);
    assert.equal((await client.api('/knowledge/rules/read', { projectID: PROJECT.id })).json.body, 'Use pnpm.');
    assert.equal((await client.api('/knowledge/rules/read', { projectID: null })).json.body, '');
    assert.equal(existsSync(join(PROJECT.directory, 'AGENTS.md')), false);
  });
});

describe('activity and persistence', () => {
  test('operations are reported while they run, counted, and marked failed with their code', async () => {
    const dataDir = mkdtempSync(join(tmpdir(), 'tarnwey-knowledge-'));
    folders.push(dataDir);
    let nowMs = 1_000;
    const app = {
      dataDir,
      scenario: { knowledge: { brains: [] } },
      now: () => nowMs,
      workspace: { record: { network: { local: { id: 'L'.repeat(32) } }, projects: [] } },
    };
    const router = new Router();
    addKnowledgeRoutes(router);
    const call = (path, body, user = { owner: true }) => {
      const { route, params } = router.match('POST', path);
      return route.handler({ app, user, body, params });
    };
    // Each operation stays running for a moment, so two at once are both seen.
    app.scenario.knowledge.operationDelayMs = 20;
    const both = [call('/knowledge/memory', memory()), call('/knowledge/memory', memory({ name: 'b' }))];
    assert.deepEqual(knowledgeActivity(app).map(({ action, status, activeCount }) => [action, status, activeCount]), [['save', 'running', 2]]);
    await Promise.all(both);
    assert.deepEqual(knowledgeActivity(app).map(({ status, activeCount, occurrences }) => [status, activeCount, occurrences]), [['completed', 0, 2]]);
    nowMs = 2_000;
    await assert.rejects(call('/knowledge/memory', memory({ category: '' })));
    await assert.rejects(call('/knowledge/organize', {}, { owner: false }));
    const [save] = knowledgeActivity(app);
    assert.deepEqual(
      [save.action, save.status, save.error, save.occurrences, save.completedAt],
      ['save', 'failed', 'knowledge_category_invalid', 3, 2_000],
    );
    assert.equal(knowledgeActivity(app).length, 1, 'a refusal before the work starts is not an operation');
    assert.equal(dismissKnowledgeActivity(app, save.id), true);
    assert.deepEqual(knowledgeActivity(app), []);
  });

  test('the library survives a restart', async () => {
    const client = await start();
    const created = (await client.api('/knowledge/memory', memory())).json;
    await service.stop();
    const { startServer } = await import('./server.mjs');
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: { seed: 'empty' } });
    try {
      const restarted = new TestClient(Number(new URL(again.url).port));
      await restarted.signInDesktop();
      const entries = (await restarted.api('/knowledge')).json.entries;
      assert.deepEqual(entries.map((entry) => [entry.id, entry.revision]), [[created.id, created.revision]]);
    } finally {
      await again.close();
    }
  });
});
