import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// The screenshot script runs in a copy of the repository whose run command and image converter are
// stand-ins that only note which data directory each start was given.
function runScreenshotsIn(root, env) {
  mkdirSync(join(root, 'scripts'), { recursive: true });
  mkdirSync(join(root, 'bin'));
  copyFileSync(join(here, 'readme-screenshots.sh'), join(root, 'scripts', 'readme-screenshots.sh'));
  writeFileSync(join(root, 'scripts', 'run.sh'), 'echo "$TARNWEY_DEMO_DATA" >> "$STARTS_LOG"\n');
  writeFileSync(join(root, 'bin', 'convert'), '#!/bin/sh\nexit 0\n');
  chmodSync(join(root, 'bin', 'convert'), 0o755);
  execFileSync('bash', [join(root, 'scripts', 'readme-screenshots.sh')], {
    env: { ...env, PATH: `${join(root, 'bin')}:${process.env.PATH}`, STARTS_LOG: join(root, 'starts.log') },
    stdio: 'ignore',
  });
  return readFileSync(join(root, 'starts.log'), 'utf8').trim().split('\n');
}

test('the screenshot script starts afresh in its own data directory and leaves the user’s demonstration data alone', () => {
  const root = mkdtempSync(join(tmpdir(), 'readme-shots-'));
  try {
    const userData = join(root, 'my-demo-data');
    mkdirSync(userData);
    writeFileSync(join(userData, 'state.json'), '{}');
    const ownData = join(root, 'build', 'readme-demo-data');
    mkdirSync(ownData, { recursive: true });
    writeFileSync(join(ownData, 'stale.json'), '{}');

    const starts = runScreenshotsIn(root, { TARNWEY_DEMO_DATA: userData });

    assert.ok(existsSync(join(userData, 'state.json')), 'the user’s data is still there');
    assert.ok(!existsSync(join(ownData, 'stale.json')), 'the script’s own data was made fresh');
    assert.deepEqual(new Set(starts), new Set([ownData]));
    assert.equal(starts.length, 4);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
