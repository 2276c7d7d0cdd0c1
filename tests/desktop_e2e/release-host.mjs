// The loopback release host of tests/update_fixture for the desktop suites that run the test
// build of the program: started per suite, scripted over its control port.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { wait } from './desktop-harness.mjs';

export const fixtureInstallation = process.env.TARNWEY_E2E_UPDATE_INSTALLATION;
const fixtureDir = process.env.TARNWEY_E2E_UPDATE_FIXTURE;
const keys = process.env.TARNWEY_E2E_UPDATE_KEYS;

export async function startReleaseHost() {
  const work = mkdtempSync(join(tmpdir(), 'tarnwey-release-host-'));
  const child = spawn(process.execPath, [join(fixtureDir, 'fixture-server.mjs'), work, join(keys, 'test.key')], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const [line] = await Promise.race([
    new Promise((done) => createInterface({ input: child.stdout }).once('line', (text) => done([text]))),
    wait(60000).then(() => { throw new Error('the release host did not start'); }),
  ]);
  const started = JSON.parse(line);
  const control = async (path, body) => {
    const response = await fetch(`http://127.0.0.1:${started.controlPort}${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(120000),
    });
    return response.json();
  };
  return {
    ...started,
    control,
    // What the test build needs in its environment to reach this host.
    programEnvironment: {
      TARNWEY_UPDATE_FIXTURE_CA: started.ca,
      TARNWEY_UPDATE_FIXTURE_ROUTE: `updates.test:443:127.0.0.1:${started.port}`,
    },
    stop() {
      child.stdin.end();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

/** The value of a test-page answer, which must not be a rejection. */
export function snapshotOf(answer) {
  if (!answer || !('value' in answer)) throw new Error(`a rejection: ${JSON.stringify(answer)}`);
  return answer.value;
}
