import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { startServer } from '../http/server.mjs';
import { TestClient } from '../http/test-support.mjs';

let root;
afterEach(() => { if (root) rmSync(root, { recursive: true, force: true }); root = undefined; });

/** Runs `work` with standard error collected into lines. */
async function collectingStandardError(work) {
  const lines = [];
  const write = process.stderr.write;
  process.stderr.write = (chunk) => { lines.push(...String(chunk).split('\n').filter(Boolean)); return true; };
  try {
    await work();
  } finally {
    process.stderr.write = write;
  }
  return lines;
}

describe('a damaged record file', () => {
  const cases = [
    { name: 'cut-off JSON', workspace: '{"tasks": [', accounts: '{"users": [{"id": "a"' },
    { name: 'JSON that is not an object', workspace: '[]', accounts: 'null' },
  ];
  for (const { name, workspace, accounts } of cases) {
    test(`is kept aside and the service starts empty: ${name}`, async () => {
      root = mkdtempSync(join(tmpdir(), 'tarnwey-damaged-'));
      const dataDir = join(root, 'data');
      mkdirSync(dataDir);
      writeFileSync(join(dataDir, 'workspace.json'), workspace);
      writeFileSync(join(dataDir, 'accounts.json'), accounts);
      writeFileSync(join(dataDir, 'desktop-auth-token.txt'), 'token-for-the-damaged-test\n');
      let server;
      const lines = await collectingStandardError(async () => {
        server = await startServer({ dataDir, distDir: join(root, 'dist'), scenario: {} });
      });
      try {
        assert.equal(lines.length, 2);
        assert.ok(lines.some((line) => line.includes('workspace.json')) && lines.some((line) => line.includes('accounts.json')));
        const files = readdirSync(dataDir);
        const keptAside = (stem) => files.filter((file) => file.startsWith(`${stem}.json.damaged-`));
        assert.equal(readFileSync(join(dataDir, keptAside('workspace')[0]), 'utf8'), workspace);
        assert.equal(readFileSync(join(dataDir, keptAside('accounts')[0]), 'utf8'), accounts);
        const client = new TestClient(Number(new URL(server.url).port));
        assert.equal((await client.api('/auth/state')).json.setupRequired, true);
        await client.api('/auth/desktop', {}, { headers: { 'X-Tarnwey-Desktop-Token': 'token-for-the-damaged-test' } });
        const snapshot = (await client.api('/bootstrap')).json;
        assert.deepEqual([snapshot.tasks, snapshot.workflows, snapshot.users.length], [[], [], 1]);
      } finally {
        await server?.close();
      }
    });
  }
});
