import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { send, startTestServer, TestClient } from '../http/test-support.mjs';
import { renderDocument } from './document-render.mjs';
import { workbook } from './fixtures.mjs';

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('task files and project files of the stand-in', () => {
  let service;
  let project;
  const raw = (path) => send(service.port, { path: `/api${path}`, headers: { Cookie: service.client.cookie } });

  before(async () => {
    service = await startTestServer({
      scenario: { taskFiles: { routes: { 'remote:t1': { results: [{ id: 'r1', name: 'page.html', text: '<script>x</script>' }, { id: 'r2', name: 'far.txt', text: 'far', state: 'remote', sourceNodeID: 'peer' }] } }, remotePolls: 1 } },
    });
    await service.client.signInDesktop();
    const snapshot = (await service.client.api('/bootstrap')).json;
    project = snapshot.projects[0];
    execFileSync('git', ['init', '-q', project.directory]);
    writeFileSync(join(project.directory, 'notes.txt'), 'one\n');
    mkdirSync(join(project.directory, 'docs'), { recursive: true });
    writeFileSync(join(project.directory, 'docs', 'plan.md'), '# Plan\n');
    symlinkSync('/etc', join(project.directory, 'outside'));
  });
  after(() => service.close());

  test('an upload completes only with its digest, and resumes from the stored count', async () => {
    const bytes = Buffer.from('hello attachment');
    const id = randomUUID();
    const descriptor = { id, name: 'note.txt', bytes: bytes.length, sha256: sha(bytes), mime: 'application/octet-stream' };
    assert.deepEqual((await service.client.api('/task-files/uploads', descriptor)).json, { state: 'receiving', receivedBytes: 0 });
    await service.client.api(`/task-files/uploads/${id}/chunk`, { offset: 0, data: bytes.subarray(0, 5).toString('base64') });
    assert.deepEqual((await service.client.api('/task-files/uploads', descriptor)).json, { state: 'receiving', receivedBytes: 5 });
    const done = await service.client.api(`/task-files/uploads/${id}/chunk`, { offset: 5, data: bytes.subarray(5).toString('base64') });
    assert.deepEqual(done.json, { state: 'complete', receivedBytes: bytes.length });
    const wrong = randomUUID();
    await service.client.api('/task-files/uploads', { ...descriptor, id: wrong, sha256: '0'.repeat(64) });
    const refused = await service.client.api(`/task-files/uploads/${wrong}/chunk`, { offset: 0, data: bytes.toString('base64') });
    assert.equal(refused.json.state, 'failed');
  });

  test('file bytes download as attachments; preview is inline only for media and PDF', async () => {
    const content = await raw('/task-files/remote/t1/r1/content');
    assert.equal(content.status, 200);
    assert.match(content.headers['content-disposition'], /^attachment;/);
    assert.equal(content.headers['content-type'], 'application/octet-stream');
    assert.equal(content.headers['x-content-type-options'], 'nosniff');
    const preview = await raw('/task-files/remote/t1/r1/preview');
    assert.equal(preview.status, 415);
    assert.notEqual(preview.headers['content-type'], 'text/html');
  });

  test('a remote result arrives after it is fetched', async () => {
    assert.equal((await service.client.api('/task-files/remote/t1')).json.results[1].state, 'remote');
    await service.client.api('/task-files/remote/t1/fetch', { fileID: 'r2' });
    assert.equal((await service.client.api('/task-files/remote/t1')).json.results[1].state, 'complete');
  });

  for (const [name, path] of [
    ['a parent step', '..%2F..%2Fetc%2Fpasswd'],
    ['an absolute path', '%2Fetc%2Fpasswd'],
    ['a link on the way', 'outside%2Fpasswd'],
    ['a dot segment', 'docs%2F.%2Fplan.md'],
  ]) {
    test(`a project path with ${name} answers office_path`, async () => {
      const reply = await service.client.api(`/projects/${project.id}/file/${path}`);
      assert.equal(reply.status, 400);
      assert.deepEqual(reply.json, { error: 'office_path' });
      const listing = await service.client.api(`/projects/${project.id}/files?path=${path}&search=`);
      assert.deepEqual(listing.json, { error: 'office_path' });
    });
  }

  test('a listing never follows a link out of the project', async () => {
    const top = (await service.client.api(`/projects/${project.id}/files?path=&search=`)).json.entries.map((entry) => entry.path);
    assert.ok(top.includes('notes.txt'));
    assert.ok(!top.includes('outside'));
    const found = (await service.client.api(`/projects/${project.id}/files?path=&search=passwd`)).json.entries;
    assert.deepEqual(found, []);
    const plan = (await service.client.api(`/projects/${project.id}/files?path=&search=plan`)).json.entries.map((entry) => entry.path);
    assert.deepEqual(plan, ['docs/plan.md']);
  });

  test('a save against a changed file is refused with office_changed', async () => {
    const path = `/projects/${project.id}/file/notes.txt`;
    const { revision } = (await service.client.api(`${path}/text`)).json;
    writeFileSync(join(project.directory, 'notes.txt'), 'changed behind\n');
    assert.deepEqual((await service.client.api(`${path}/save`, { text: 'mine', expectedRevision: revision })).json, { error: 'office_changed' });
    const fresh = (await service.client.api(`${path}/text`)).json;
    assert.equal((await service.client.api(`${path}/save`, { text: 'mine', expectedRevision: fresh.revision })).status, 200);
  });

  test('git changes list untracked files', async () => {
    const changes = (await service.client.api(`/projects/${project.id}/changes`)).json;
    assert.equal(changes.state, 'ready');
    assert.ok(changes.files.some((file) => file.path === 'notes.txt' && file.untracked));
  });
});

describe('the stand-in document parts', () => {
  test('a workbook part steps by 100 rows and names its sheets', () => {
    const rows = Array.from({ length: 150 }, (_, index) => [`r${index + 1}`, 'x']);
    const book = workbook({ First: [['a']], Second: rows });
    const part = renderDocument('book.xlsx', book, { sheet: 1, offset: 100 });
    assert.deepEqual(part.sheets, [{ name: 'First' }, { name: 'Second' }]);
    assert.equal(part.rows[0][0], 'r101');
    assert.equal(part.rows.length, 50);
    assert.equal(part.nextOffset, undefined);
  });

  test('text goes by 24,000 characters and only a whole small file is editable', () => {
    const text = 'a'.repeat(30_000);
    const first = renderDocument('long.txt', Buffer.from(text));
    assert.equal(first.text.length, 24_000);
    assert.equal(first.nextOffset, 24_000);
    assert.equal(first.editable, false);
    assert.equal(renderDocument('short.md', Buffer.from('# hi')).editable, true);
  });
});

describe('exporting a file to a local path', () => {
  let service;
  let folder;
  const MEMBER = { name: '梅', username: 'mei_01', password: 'member password 1', owner: false };
  const exportTo = (client, destination) => client.api('/task-files/local/t1/r1/export', { destination });

  before(async () => {
    service = await startTestServer({
      scenario: { users: [MEMBER], taskFiles: { routes: { 'local:t1': { results: [{ id: 'r1', name: 'report.txt', text: 'result' }] } } } },
    });
    await service.client.signInDesktop();
    folder = join(service.root, 'exports');
    mkdirSync(folder);
  });
  after(() => service.close());

  test('is for the desktop session only, never a signed-in member or a browser', async () => {
    const member = new TestClient(service.port);
    assert.equal((await member.api('/auth/login', { username: MEMBER.username, password: MEMBER.password })).status, 200);
    const destination = join(folder, 'member.txt');
    const refused = await exportTo(member, destination);
    assert.equal(refused.status, 403);
    assert.deepEqual(refused.json, { error: '请在桌面端操作本机文件。' });
    assert.equal(existsSync(destination), false);
    const written = await exportTo(service.client, destination);
    assert.deepEqual(written.json, { path: destination });
    assert.equal(readFileSync(destination, 'utf8'), 'result');
  });

  for (const [name, prepare] of [
    ['an existing file', (path) => writeFileSync(path, 'theirs')],
    ['a dangling link', (path) => symlinkSync(join(folder, 'target-of-link.txt'), path)],
    ['a link to an existing file', (path) => { writeFileSync(join(folder, 'linked.txt'), 'theirs'); symlinkSync(join(folder, 'linked.txt'), path); }],
  ]) {
    test(`never writes over or through ${name}`, async () => {
      const destination = join(folder, `taken-${name.replaceAll(' ', '-')}.txt`);
      prepare(destination);
      const reply = await exportTo(service.client, destination);
      assert.equal(reply.status, 409);
      assert.deepEqual(reply.json, { error: 'office_destination_exists' });
      assert.equal(existsSync(join(folder, 'target-of-link.txt')), false);
      for (const kept of [destination, join(folder, 'linked.txt')]) {
        if (existsSync(kept)) assert.equal(readFileSync(kept, 'utf8'), 'theirs');
      }
    });
  }
});

describe('upload names', () => {
  let service;
  before(async () => {
    service = await startTestServer();
    await service.client.signInDesktop();
  });
  after(() => service.close());

  const register = (name) => service.client.api('/task-files/uploads', { id: randomUUID(), name, bytes: 1, sha256: sha('x'), mime: 'application/octet-stream' });

  test('a name with control, bidirectional or path characters is refused', async () => {
    for (const name of ['invoice\u202efdp.exe', 'bell\u0007.txt', 'escape\u001b[31m.txt', 'two\nlines.txt', 'return\r.txt', 'isolate\u2066.txt', 'del\u007f.txt', 'folder/name.txt', 'back\\slash.txt', ' padded.txt', 'dot.', '']) {
      const reply = await register(name);
      assert.deepEqual(reply.json, { state: 'failed', receivedBytes: 0, error: '文件名包含不支持的路径或控制字符。' }, JSON.stringify(name));
    }
    assert.deepEqual((await register('报告 v2 (final).txt')).json, { state: 'receiving', receivedBytes: 0 });
  });
});
