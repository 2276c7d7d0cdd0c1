// The update install in the real program: the 0.1.35 test build checks, downloads and installs a
// signed 0.1.36 package (a script that records how it was started), and the 0.1.36 test build
// then starts on the same data directory and confirms its start. Then a failed install after the
// service has gone: the program restarts itself in place and still holds the single-instance name.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { HANG_MS, exitWithin, missingPrerequisite, startDesktop, wait, waitForCall, waitForReport } from './desktop-harness.mjs';
import { fixtureInstallation, snapshotOf, startReleaseHost } from './release-host.mjs';

const skip = missingPrerequisite();
const nextInstallation = process.env.TARNWEY_E2E_UPDATE_NEXT_INSTALLATION;
if (skip || !fixtureInstallation || !existsSync(join(fixtureInstallation, 'Tarnwey')) || !nextInstallation
    || !existsSync(join(nextInstallation, 'Tarnwey'))) {
  console.log(`skipped: ${skip ?? 'no test builds of the program'}`);
  process.exit(77);
}

// The ended, unreaped children of `pid`, each as "<pid> <name>".
function zombieChildren(pid) {
  const zombies = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended and reaped meanwhile
    }
    const close = stat.lastIndexOf(')');
    const [state, parent] = stat.slice(close + 2).split(' ');
    if (state === 'Z' && Number(parent) === pid) zombies.push(`${entry} ${stat.slice(stat.indexOf('(') + 1, close)}`);
  }
  return zombies;
}

const PHASE_ORDER = ['preparing', 'stopping', 'backing_up', 'installing'];
const sealedInstaller = '/memfd:tarnwey-installer (deleted)';

// The installer: records its open descriptors, path, argument count, own digest, session and
// process id, then ends. The descriptors are listed first, by a child
// shell that makes its own redirection, so the script's shell has opened nothing yet.
function installerScript(record) {
  return `#!/bin/sh
sh -c 'ls -l /proc/$1/fd > "$2"' sh $$ "${record}.fds"
exec 9>"${record}.tmp"
cat "${record}.fds" >&9
echo "path $0" >&9
echo "arguments $#" >&9
echo "sha256 $(sha256sum "$0" | cut -d' ' -f1)" >&9
echo "session $(cut -d' ' -f6 /proc/$$/stat)" >&9
echo "pid $$" >&9
exec 9>&-
mv "${record}.tmp" "${record}"
`;
}

function readInstallerRecord(text) {
  const record = { descriptors: {} };
  for (const line of text.split('\n')) {
    const link = / (\d+) -> (.*)$/.exec(line);
    if (link) {
      record.descriptors[link[1]] = link[2];
      continue;
    }
    const field = /^(path|arguments|sha256|session|pid) (.*)$/.exec(line);
    if (field) record[field[1]] = field[2];
  }
  return record;
}

// Takes every answer the test page sends while its service may be gone.
async function startSink() {
  const answers = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      try {
        answers.push(JSON.parse(body));
      } catch {
        // not an answer
      }
      response.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
      response.end();
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    answers: () => [...answers].sort((a, b) => a.seq - b.seq),
    close: () => new Promise((done) => server.close(done)),
  };
}

async function waitForFile(path, timeoutMs = HANG_MS) {
  const deadline = Date.now() + timeoutMs;
  while (!existsSync(path)) {
    if (Date.now() > deadline) throw new Error(`no ${path} within ${timeoutMs} ms`);
    await wait(100);
  }
  return readFileSync(path, 'utf8');
}

// The page's calls up to an install; a restarted program, whose update state shows the failed
// install, runs only the first. The program's own first check (12 s after start) can make a call
// of the page meet it in flight and be refused as busy: the calls that change state are repeated
// until they take.
function installCalls(sink) {
  return {
    sink,
    calls: [
      { key: 'atStart', command: 'desktop_update_snapshot', stopIfPhase: 'error' },
      { key: 'check', command: 'check_desktop_update' },
      { key: 'checked', command: 'desktop_update_snapshot', repeat: 600, everyMs: 100, untilPhase: 'available' },
      { key: 'download', command: 'download_desktop_update', repeat: 60, everyMs: 500, untilPhase: 'ready' },
      { key: 'install', command: 'install_desktop_update', repeat: 60, everyMs: 500, untilPhase: 'preparing' },
      { key: 'polls', command: 'desktop_update_snapshot', repeat: 100000, everyMs: 10 },
    ],
  };
}

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
const requestLog = (desktop) => readFileSync(join(desktop.runtime, 'desktop-update-log.jsonl'), 'utf8')
  .split('\n').filter(Boolean).map((line) => JSON.parse(line));

/** The phases the page saw from its install call on, in order. */
function installPhases(sink) {
  return sink.answers()
    // A refused install call (the program's own check was running) changed nothing.
    .filter(({ key, answer }) => key === 'polls' || (key === 'install' && 'value' in answer))
    .map(({ answer }) => snapshotOf(answer).phase)
    .filter((phase, index, all) => index === 0 || phase !== all[index - 1]);
}

describe('an install hands over to the package and the next version confirms its start', () => {
  let host;
  let sink;
  let release;
  let first;
  let firstExit;
  let installer;
  let second;
  let secondReport;
  let work;
  const backups = () => join(first.data, '.updates', 'backups');

  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'tarnwey-install-'));
    host = await startReleaseHost();
    sink = await startSink();
    release = await host.control('/package', { version: '0.1.36', content: installerScript(join(work, 'installer-ran.txt')) });
    await host.control('/manifest', { release });
    first = startDesktop({
      from: fixtureInstallation,
      env: host.programEnvironment,
      seed: { 'notes/today.md': 'hello', 'engine/accounts/a1/profile.json': '{"name":"a1"}', 'webview/cache.bin': 'left out' },
      scenario: { desktopTestPage: 'root', desktopTestActions: installCalls(sink.origin) },
    });
    firstExit = await exitWithin(first);
    if (firstExit.code !== 0) {
      // Reported by the tests below, with what the page had got to.
      firstExit.report = existsSync(join(first.data, 'desktop-test-report.json'))
        ? readFileSync(join(first.data, 'desktop-test-report.json'), 'utf8').slice(0, 4000) : 'no report';
      return;
    }
    installer = readInstallerRecord(await waitForFile(join(work, 'installer-ran.txt')));
  });

  after(async () => {
    await second?.stop();
    await first?.stop();
    await sink?.close();
    host?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test('the program hands over and ends with 0, its runtime record left in place', () => {
    assert.deepEqual(firstExit, { code: 0, signal: null }, `${first.output()}\n${firstExit.report}`);
    const runtime = readJson(join(first.data, 'desktop-runtime.json'));
    assert.equal(runtime.desktopPID, first.pid);
    assert.equal(runtime.version, '0.1.35');
  });

  test('the page saw the install move forward only', () => {
    const phases = installPhases(sink);
    assert.equal(phases[0], 'preparing', JSON.stringify(phases));
    const ranks = phases.map((phase) => PHASE_ORDER.indexOf(phase));
    assert.ok(ranks.every((rank, index) => rank >= 0 && (index === 0 || rank > ranks[index - 1])), JSON.stringify(phases));
  });

  test('the service was asked to prepare for 0.1.36, then to close, with the request mark and the token', () => {
    const log = requestLog(first);
    assert.deepEqual(log.map(({ step }) => step), ['prepare', 'commit']);
    assert.deepEqual(log[0].body, { version: '0.1.36' });
    // The service logs only the requests whose token matched its own, and never the token's value.
    const token = readFileSync(join(first.data, 'desktop-auth-token.txt'), 'utf8').trim();
    for (const { headers } of log) {
      assert.equal(headers['x-tarnwey-request'], '1');
      assert.equal(headers['x-tarnwey-desktop-token'], 'matched');
    }
    assert.ok(!readFileSync(join(first.runtime, 'desktop-update-log.jsonl'), 'utf8').includes(token));
    const shutdown = readJson(join(first.data, 'update-shutdown.json'));
    assert.match(log[1].body.lease, /^[0-9a-f-]{36}$/);
    assert.equal(log[1].body.lease, shutdown.lease);
  });

  test('the pending install names the one backup, whose manifest matches its copies', () => {
    const names = readdirSync(backups());
    assert.equal(names.length, 1, JSON.stringify(names));
    assert.match(names[0], /^0\.1\.35-to-0\.1\.36-\d+$/);
    assert.equal(readFileSync(join(first.data, '.updates', 'pending-install.json'), 'utf8'),
      `{"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"${names[0]}"}`);

    const folder = join(backups(), names[0]);
    const manifest = readJson(join(folder, 'backup-manifest.json'));
    assert.equal(manifest.complete, true);
    const listed = Object.fromEntries(manifest.files.map(({ path, sha256 }) => [path, sha256]));
    const copies = execFileSync('find', [folder, '-type', 'f', '!', '-name', 'backup-manifest.json', '-exec', 'sha256sum', '{}', '+'],
      { encoding: 'utf8' }).split('\n').filter(Boolean).map((line) => {
      const [sha256, path] = line.split(/ {2}/);
      return [relative(folder, path), sha256];
    });
    assert.deepEqual(listed, Object.fromEntries(copies));
    assert.equal(listed['notes/today.md'], '2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824');
    assert.ok('engine/accounts/a1/profile.json' in listed, JSON.stringify(Object.keys(listed)));
    const leftOut = Object.keys(listed).filter((path) => /^(\.updates|webview)\//.test(path)
      || ['desktop-runtime.json', 'desktop-auth-token.txt', 'update-shutdown.json', 'app.lock'].includes(path));
    assert.deepEqual(leftOut, []);
  });

  test('the package ran from the sealed memory copy of the verified bytes, alone in a session of its own', () => {
    // Started through its descriptor, never through a path anyone else could swap.
    assert.equal(installer.path, '/proc/self/fd/3');
    assert.equal(installer.descriptors['3'], sealedInstaller);
    assert.equal(installer.arguments, '0');
    assert.equal(installer.sha256, release.sha256);
    assert.equal(installer.session, installer.pid);
    assert.notEqual(installer.session, String(first.pid));
    const inherited = Object.entries(installer.descriptors).filter(([, target]) => target !== sealedInstaller);
    assert.deepEqual(inherited, [['0', '/dev/null'], ['1', '/dev/null'], ['2', '/dev/null']]);
    assert.deepEqual(readdirSync(join(first.data, '.updates')).filter((name) => name.startsWith('installer-')), []);
  });

  test('the next version starts with no install in progress, confirms its start and clears the backup and the record', async () => {
    assert.equal(firstExit.code, 0, 'the install did not end the first program');
    // The suite's data directory outlives the first run; the first page's report goes first.
    rmSync(join(first.data, 'desktop-test-report.json'), { force: true });
    second = startDesktop({
      from: nextInstallation,
      dataDir: first.data,
      env: host.programEnvironment,
      scenario: {
        desktopTestPage: 'root',
        desktopTestActions: {
          calls: [
            { key: 'atStart', command: 'desktop_update_snapshot' },
            // The program's own first check may hold the update slot for a moment.
            { key: 'confirm', command: 'confirm_desktop_startup', repeat: 60, everyMs: 500, untilValue: true },
          ],
        },
      },
    });
    secondReport = await waitForReport(second);
    assert.equal(secondReport.phase, 'done', secondReport.failure);
    const atStart = snapshotOf(secondReport.calls.atStart);
    // Nothing of the install is left in progress. The program's own first check starts on a
    // timer, and on a loaded machine the page may ask after it began.
    assert.ok(['idle', 'checking'].includes(atStart.phase), atStart.phase);
    assert.equal(atStart.currentVersion, '0.1.36');
    assert.equal(atStart.error, null);
    const confirms = secondReport.calls.confirm;
    assert.ok(confirms.every((answer) => answer.value === true || answer.error === 'update_busy'), JSON.stringify(confirms));
    assert.ok(confirms.some((answer) => answer.value === true), JSON.stringify(confirms));

    assert.deepEqual(readdirSync(backups()), []);
    assert.equal(existsSync(join(first.data, '.updates', 'pending-install.json')), false);
    const success = readJson(join(first.data, '.updates', 'startup-success.json'));
    assert.equal(success.version, '0.1.36');
    assert.equal(success.backupCleanupComplete, true);
    assert.deepEqual(readdirSync(join(first.data, '.updates')).filter((name) => name.startsWith('installer-')), []);
  });
});

describe('a failed install after the service closed restarts the program in place', () => {
  let host;
  let sink;
  let first;
  let beforeRestart;
  let restarted;
  let secondStart;

  before(async () => {
    host = await startReleaseHost();
    sink = await startSink();
    const release = await host.control('/package', { version: '0.1.36', content: '#!/bin/sh\nexit 0\n' });
    await host.control('/manifest', { release });
    first = startDesktop({
      from: fixtureInstallation,
      env: host.programEnvironment,
      // The service closes and exits 0 but leaves no shutdown record.
      scenario: { desktopTestPage: 'root', desktopTestActions: installCalls(sink.origin), desktopUpdate: { record: 'missing' } },
    });
    await waitForCall(first, 'atStart');
    beforeRestart = readJson(join(first.data, 'desktop-runtime.json'));
    // The restarted image runs the page anew: its first answer shows the failed install.
    const deadline = Date.now() + HANG_MS;
    while (!restarted && Date.now() < deadline) {
      try {
        const report = readJson(join(first.data, 'desktop-test-report.json'));
        if (report.calls?.atStart?.value?.phase === 'error' && report.phase === 'done') restarted = report;
      } catch {
        // not written yet, or being replaced
      }
      await wait(200);
    }
  });

  after(async () => {
    await secondStart?.stop();
    await first?.stop();
    await sink?.close();
    host?.stop();
  });

  test('the same process shows the failure under a new service', () => {
    assert.ok(restarted, `no report of the restarted program; output:\n${first.output()}`);
    const atStart = snapshotOf(restarted.calls.atStart);
    assert.equal(atStart.phase, 'error');
    assert.equal(atStart.error, 'update_shutdown_failed');
    assert.deepEqual(requestLog(first).map(({ step }) => step), ['prepare', 'commit']);
    const now = readJson(join(first.data, 'desktop-runtime.json'));
    assert.equal(now.desktopPID, first.pid);
    assert.equal(beforeRestart.desktopPID, first.pid);
    assert.notEqual(now.backendPID, beforeRestart.backendPID);
  });

  test('the restarted image reaps the children the old one left', async () => {
    assert.ok(restarted, 'no restarted program');
    // The old image's web engine helpers end once the restart closed their connections; they
    // are children of the same process id, and none may stay a zombie of the new image.
    let zombies = zombieChildren(first.pid);
    const deadline = Date.now() + 60000;
    while (zombies.length > 0 && Date.now() < deadline) {
      await wait(100);
      zombies = zombieChildren(first.pid);
    }
    assert.deepEqual(zombies, []);
  });

  test('a second start hands over to the restarted program', async () => {
    secondStart = startDesktop({ from: fixtureInstallation });
    assert.deepEqual(await exitWithin(secondStart), { code: 0, signal: null }, secondStart.output());
    assert.equal(await exitWithin(first, 0), 'still running');
  });
});
