// The update check and download in the real program. The test build reaches the loopback
// release host of tests/update_fixture ("updates.test", its own CA and the build's test key);
// the shipped build, which names no release host, has updates off and sends nothing.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createServer } from 'node:net';
import { after, before, describe, test } from 'node:test';

import { missingPrerequisite, startDesktop, wait, waitForReport } from './desktop-harness.mjs';
import { fixtureInstallation, snapshotOf, startReleaseHost } from './release-host.mjs';

const skip = missingPrerequisite();
if (skip || !fixtureInstallation || !existsSync(join(fixtureInstallation, 'Tarnwey'))) {
  console.log(`skipped: ${skip ?? 'no test build of the program'}`);
  process.exit(77);
}

describe('update check and download of the test build', () => {
  let host;
  let first;
  let second;
  let firstReport;
  let secondReport;
  let skipped;

  before(async () => {
    host = await startReleaseHost();
    // 2 MiB in pieces of 64 KiB every 60 ms: about two seconds, long enough to be watched and
    // cancelled.
    const release = await host.control('/package', { version: '0.1.36', size: 2 * 1024 * 1024 });
    await host.control('/manifest', { release });
    await host.control('/route', { path: new URL(release.url).pathname, dripBytes: 65536, dripMs: 60 });
    const env = host.programEnvironment;
    const calls = [
      { key: 'check', command: 'check_desktop_update' },
      // The program's own first check starts 12 s after start; on a slow machine the page's check
      // can meet it in flight and be refused as busy. Either way the release must be found.
      { key: 'checked', command: 'desktop_update_snapshot', repeat: 600, everyMs: 100, untilPhase: 'available' },
      { key: 'cancelledDownload', command: 'download_desktop_update', background: true },
      { key: 'whileCancelled', command: 'desktop_update_snapshot', repeat: 50, everyMs: 20, untilPhase: 'downloading' },
      { key: 'cancel', command: 'cancel_desktop_update' },
      { key: 'cancelled', awaitKey: 'cancelledDownload' },
      { key: 'download', command: 'download_desktop_update', background: true },
      { key: 'polls', command: 'desktop_update_snapshot', repeat: 6, everyMs: 200 },
      { key: 'downloaded', awaitKey: 'download' },
      { key: 'skip', command: 'skip_desktop_update' },
    ];
    first = startDesktop({ from: fixtureInstallation, env, scenario: { desktopTestPage: 'root', desktopTestActions: { calls } } });
    firstReport = await waitForReport(first);
    skipped = readFileSync(join(first.data, '.updates', 'preferences.json'), 'utf8');
    await first.stop();

    second = startDesktop({
      from: fixtureInstallation,
      env,
      seed: { '.updates/preferences.json': skipped },
      scenario: { desktopTestPage: 'root', desktopTestActions: { calls: [{ key: 'snapshot', command: 'desktop_update_snapshot' }] } },
    });
    secondReport = await waitForReport(second);
  });

  after(async () => {
    await first?.stop();
    await second?.stop();
    host?.stop();
  });

  test('the check finds the newer release', () => {
    assert.equal(firstReport.phase, 'done', firstReport.failure);
    const { check } = firstReport.calls;
    const refusedAsBusy = check.error === 'update_busy' || check.value?.error === 'update_busy';
    if (!refusedAsBusy) assert.equal(snapshotOf(check).phase, 'available');
    const checked = snapshotOf(firstReport.calls.checked.at(-1));
    assert.equal(checked.phase, 'available');
    assert.equal(checked.currentVersion, '0.1.35');
    assert.equal(checked.release.version, '0.1.36');
  });

  test('a cancel during the transfer leaves the release available', () => {
    assert.equal(snapshotOf(firstReport.calls.whileCancelled.at(-1)).phase, 'downloading');
    assert.equal(snapshotOf(firstReport.calls.cancel).phase, 'downloading');
    const cancelled = snapshotOf(firstReport.calls.cancelled);
    assert.equal(cancelled.phase, 'available');
    assert.equal(cancelled.error, 'update_cancelled');
  });

  test('the download ends ready while the snapshots show it moving', () => {
    const downloaded = snapshotOf(firstReport.calls.downloaded);
    assert.equal(downloaded.phase, 'ready');
    assert.equal(downloaded.error, null);
    assert.equal(downloaded.downloadedBytes, 2 * 1024 * 1024);
    assert.equal(downloaded.totalBytes, 2 * 1024 * 1024);
    const revisions = firstReport.calls.polls.map((answer) => snapshotOf(answer).revision);
    for (let i = 1; i < revisions.length; i += 1) assert.ok(revisions[i] >= revisions[i - 1], `${revisions}`);
    const during = firstReport.calls.polls.map(snapshotOf).filter((snapshot) => snapshot.phase === 'downloading');
    assert.ok(during.length >= 2, JSON.stringify(revisions));
    assert.ok(during.at(-1).revision > during[0].revision, JSON.stringify(revisions));
  });

  test('a skip is stored and shown at the next start', () => {
    assert.equal(snapshotOf(firstReport.calls.skip).phase, 'available');
    assert.match(skipped, /^\{"skippedVersion":"0\.1\.36","lastCheckedAt":\d+,"installationError":null\}$/);
    assert.equal(secondReport.phase, 'done', secondReport.failure);
    const next = snapshotOf(secondReport.calls.snapshot);
    // The program's own first check starts on a timer; on a loaded machine the page may ask
    // while it runs or after it found the release again. The skip holds either way.
    assert.ok(['idle', 'checking', 'available'].includes(next.phase), next.phase);
    assert.equal(next.error, null);
    assert.equal(next.skippedVersion, '0.1.36');
  });
});

describe('the shipped build without a release host', () => {
  let desktop;
  let report;
  let proxy;

  before(async () => {
    // Every request the program might make goes through this proxy, which counts connections.
    let connections = 0;
    const server = createServer((socket) => {
      connections += 1;
      socket.destroy();
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    proxy = { port: server.address().port, requests: () => connections, close: () => new Promise((done) => server.close(done)) };
    const calls = ['check_desktop_update', 'download_desktop_update', 'skip_desktop_update', 'install_desktop_update',
      'confirm_desktop_startup', 'desktop_update_snapshot'].map((command) => ({ key: command, command }));
    desktop = startDesktop({
      env: { HTTPS_PROXY: `http://127.0.0.1:${proxy.port}`, https_proxy: `http://127.0.0.1:${proxy.port}` },
      scenario: { desktopTestPage: 'root', desktopTestActions: { calls } },
    });
    report = await waitForReport(desktop);
    // Past the loop's first pass.
    const elapsed = Date.now() - desktop.startedAtEpochMs;
    if (elapsed < 15000) await wait(15000 - elapsed);
  });

  after(async () => {
    await desktop?.stop();
    await proxy?.close();
  });

  test('updates are off: operations are refused and there is nothing to confirm', () => {
    assert.equal(report.phase, 'done', report.failure);
    for (const command of ['check_desktop_update', 'download_desktop_update', 'skip_desktop_update', 'install_desktop_update']) {
      assert.deepEqual(report.calls[command], { error: 'update_disabled' }, command);
    }
    assert.deepEqual(report.calls.confirm_desktop_startup, { value: true });
    const snapshot = snapshotOf(report.calls.desktop_update_snapshot);
    assert.equal(snapshot.phase, 'disabled');
    assert.equal(snapshot.currentVersion, '0.1.35');
    assert.equal(snapshot.error, null);
  });

  test('nothing is sent in the first 15 seconds', () => {
    assert.equal(proxy.requests(), 0);
    assert.equal(existsSync(join(desktop.data, '.updates')), false);
  });
});
