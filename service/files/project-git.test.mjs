import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startTestServer } from '../http/test-support.mjs';

// Each case is a repository whose own configuration names a program; reading its changes and
// diffs must run none of them.
const HOSTILE = [
  { name: 'a file-system monitor', config: [['core.fsmonitor', '{script}']] },
  { name: 'a clean filter', config: [['filter.evil.clean', '{script} && cat']], attributes: 'notes.txt filter=evil\n' },
  { name: 'a required filter process', config: [['filter.evil.process', '{script}'], ['filter.evil.required', 'true']], attributes: 'notes.txt filter=evil\n' },
  { name: 'a text conversion', config: [['diff.evil.textconv', '{script} && cat']], attributes: 'notes.txt diff=evil\n' },
  { name: 'an external diff driver', config: [['diff.evil.command', '{script}']], attributes: 'notes.txt diff=evil\n' },
  { name: 'an external diff', config: [['diff.external', '{script}']] },
  { name: 'an index hook', hook: 'post-index-change' },
];

function git(directory, ...args) {
  return execFileSync('git', ['-c', 'user.name=t', '-c', 'user.email=t@example.invalid', '-C', directory, ...args], { encoding: 'utf8' });
}

function makeRepository(directory, files) {
  mkdirSync(directory, { recursive: true });
  git(directory, 'init', '-q');
  for (const [name, text] of Object.entries(files)) writeFileSync(join(directory, name), text);
  git(directory, 'add', '-A');
  git(directory, 'commit', '-q', '-m', 'start');
}

describe('project changes read through Git', () => {
  let service;
  const root = mkdtempSync(join(tmpdir(), 'tarnwey-git-'));
  const plain = join(root, 'plain');
  const hostile = HOSTILE.map((entry, index) => ({ ...entry, id: `hostile-${index}`, directory: join(root, `hostile-${index}`), marker: join(root, `ran-${index}`) }));
  const api = (path, body) => service.client.api(path, body);
  const diff = (project, path, area = 'working') => api(`/projects/${project}/changes/diff`, { path, area });

  before(async () => {
    makeRepository(plain, { 'notes.txt': 'one\n', 'gone.txt': 'soon gone\n', 'a.txt': 'a\n', '*.txt': 'star\n' });
    git(plain, 'config', 'remote.origin.url', 'https://user:secret-token@example.invalid/repo.git');
    rmSync(join(plain, 'gone.txt'));
    writeFileSync(join(plain, 'a.txt'), 'a changed\n');
    writeFileSync(join(plain, '*.txt'), 'star changed\n');
    for (const entry of hostile) {
      const script = join(root, `program-${entry.id}`);
      writeFileSync(script, `#!/bin/sh\ntouch '${entry.marker}'\n`);
      chmodSync(script, 0o755);
      makeRepository(entry.directory, { 'notes.txt': 'one\n', 'other.txt': 'same\n' });
      for (const [key, value] of entry.config ?? []) git(entry.directory, 'config', key, value.replace('{script}', script));
      if (entry.attributes) writeFileSync(join(entry.directory, '.gitattributes'), entry.attributes);
      if (entry.hook) {
        writeFileSync(join(entry.directory, '.git', 'hooks', entry.hook), `#!/bin/sh\ntouch '${entry.marker}'\n`);
        chmodSync(join(entry.directory, '.git', 'hooks', entry.hook), 0o755);
      }
      writeFileSync(join(entry.directory, 'notes.txt'), 'two\n');
      // Same content, new time: Git has to look again and would refresh its index.
      utimesSync(join(entry.directory, 'other.txt'), new Date(), new Date(Date.now() + 5_000));
    }
    const projects = [{ id: 'plain', name: 'plain', directory: plain }, ...hostile.map(({ id, directory }) => ({ id, name: id, directory }))];
    service = await startTestServer({ scenario: { seed: 'empty', records: { projects } } });
    await service.client.signInDesktop();
  });
  after(async () => {
    await service.close();
    rmSync(root, { recursive: true, force: true });
  });

  for (const entry of hostile) {
    test(`${entry.name} in the repository's configuration is never run`, async () => {
      const changes = (await api(`/projects/${entry.id}/changes`)).json;
      assert.equal(changes.state, 'ready');
      assert.ok(changes.files.some((file) => file.path === 'notes.txt' && file.worktree === 'M'));
      const patch = (await diff(entry.id, 'notes.txt')).json;
      assert.equal(patch.state, 'ready');
      assert.match(patch.text, /^-one$/m);
      assert.match(patch.text, /^\+two$/m);
      assert.equal(existsSync(entry.marker), false);
    });
  }

  test('a tracked file deleted from the working tree shows its deletion', async () => {
    const changes = (await api('/projects/plain/changes')).json;
    assert.ok(changes.files.some((file) => file.path === 'gone.txt' && file.worktree === 'D'));
    const reply = await diff('plain', 'gone.txt');
    assert.equal(reply.status, 200);
    assert.equal(reply.json.kind, 'patch');
    assert.match(reply.json.text, /^-soon gone$/m);
    assert.equal((await diff('plain', 'never/there.txt')).json.error, 'office_path');
  });

  test('a path is taken literally, never as a pattern', async () => {
    const reply = (await diff('plain', '*.txt')).json;
    assert.match(reply.text, /^\+star changed$/m);
    assert.doesNotMatch(reply.text, /a changed/);
  });

  test('the repository folder is not readable through the project routes', async () => {
    for (const path of ['.git/config', '.git', '.GIT/config']) {
      const encoded = encodeURIComponent(path);
      assert.deepEqual((await api(`/projects/plain/file/${encoded}`)).json, { error: 'office_path' }, path);
      assert.deepEqual((await api(`/projects/plain/file/${encoded}/content`)).json, { error: 'office_path' }, path);
      assert.deepEqual((await api(`/projects/plain/files?path=${encoded}&search=`)).json, { error: 'office_path' }, path);
      assert.deepEqual((await diff('plain', path)).json, { error: 'office_path' }, path);
    }
    const found = (await api('/projects/plain/files?path=&search=config')).json.entries;
    assert.deepEqual(found, []);
  });
});
