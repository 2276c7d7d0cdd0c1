// The tray with the real executable, the stand-in service and a fake tray host on the session
// bus: the item and its menu, closing to the tray (with the hidden page still at work, and on a
// desktop with no tray host at all), the way back, relabelling and the quit.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { HANG_MS, exitWithin, mainWindow, startDesktop, topWindows, wait, waitForReport } from '../desktop_e2e/desktop-harness.mjs';
import { skipWithoutSessionDesktop, startTrayHost, usePrivateRuntimeFolder } from './tray-host.mjs';

skipWithoutSessionDesktop();

const here = dirname(fileURLToPath(import.meta.url));
const python = process.env.TARNWEY_E2E_PYTHON ?? '/usr/bin/python3';
const NOTICE_TITLE = '关闭后仍在后台运行';

const runtimeFolder = usePrivateRuntimeFolder('tray-e2e-runtime-');

const noticeWindow = () => topWindows().find((window) => window.name === NOTICE_TITLE && window.mapped);

async function until(what, check, timeoutMs = HANG_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}: ${JSON.stringify(topWindows())}`);
    await wait(100);
  }
}

function requestClose(window) {
  execFileSync(python, [join(here, 'close-window.py'), window.id]);
}

/** Whether anything owns the tray watcher's name on the session bus. */
function trayWatcherPresent() {
  const answer = execFileSync(python, ['-c', [
    'import gi',
    'gi.require_version("Gio", "2.0")',
    'from gi.repository import Gio, GLib',
    'bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)',
    'reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",',
    '                      GLib.Variant("(s)", ("org.kde.StatusNotifierWatcher",)), None, Gio.DBusCallFlags.NONE, -1, None)',
    'print("yes" if reply.unpack()[0] else "no")',
  ].join('\n')], { encoding: 'utf8' });
  return answer.trim() === 'yes';
}

/** The test page's latest report, or null before its first. */
function latestReport(desktop) {
  try {
    return JSON.parse(readFileSync(join(desktop.data, 'desktop-test-report.json'), 'utf8'));
  } catch {
    return null;
  }
}

const ACKNOWLEDGED = { 'close-to-tray-acknowledged.txt': '1\n' };

function runtimeRecord(desktop) {
  return JSON.parse(readFileSync(join(desktop.data, 'desktop-runtime.json'), 'utf8'));
}

function processRuns(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

after(() => rmSync(runtimeFolder, { recursive: true, force: true }));

describe('tray in Chinese, closing to it and quitting from it', () => {
  let host;
  let desktop;
  let record;

  before(async () => {
    host = await startTrayHost(python);
    desktop = startDesktop({ scenario: { desktopTestPage: 'root' } });
    await waitForReport(desktop);
    record = runtimeRecord(desktop);
    await host.registered(record.desktopPID);
  });

  after(async () => {
    await desktop?.stop();
    await host?.stop();
  });

  test('the item is registered with its id, the product name as title and both menu texts', async () => {
    const { item } = await host.ask({ op: 'item', pid: record.desktopPID });
    assert.equal(item.id, 'tarnwey-tray');
    assert.equal(item.title, 'Tarnwey');
    assert.equal(item.status, 'Active');
    const icon = item.iconThemePath ? join(item.iconThemePath, `${item.icon}.png`) : item.icon;
    // In a folder of the program's own in the private runtime folder, not the shared temporary one.
    assert.equal(dirname(icon), join(runtimeFolder, `tarnwey-tray-${record.desktopPID}`));
    assert.deepEqual([...readFileSync(icon).subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'the icon is a PNG file');
    const { entries } = await host.ask({ op: 'menu', pid: record.desktopPID });
    assert.deepEqual(entries.map(({ type, label, enabled, visible }) => ({ type, label, enabled, visible })), [
      { type: 'standard', label: '打开 Tarnwey', enabled: true, visible: true },
      { type: 'separator', label: '', enabled: true, visible: true },
      { type: 'standard', label: '退出 Tarnwey', enabled: true, visible: true },
    ]);
  });

  test('the first close asks first; closing the notice keeps the window', async () => {
    requestClose(await until('the main window shows', () => mainWindow()?.mapped && mainWindow()));
    const notice = await until('the notice shows', noticeWindow);
    assert.equal(mainWindow().mapped, true);
    requestClose(notice);
    await until('the notice is gone', () => !noticeWindow());
    await wait(300);
    assert.equal(mainWindow().mapped, true);
    assert.equal(existsSync(join(desktop.data, 'close-to-tray-acknowledged.txt')), false);
  });

  test('once acknowledged, a close hides the window while the program and its service run on', async () => {
    writeFileSync(join(desktop.data, 'close-to-tray-acknowledged.txt'), '1\n');
    requestClose(mainWindow());
    await until('the main window is unmapped', () => mainWindow() && !mainWindow().mapped);
    assert.equal(noticeWindow(), undefined);
    assert.ok(processRuns(record.desktopPID));
    const answer = await fetch(new URL('/__desktop-test/', record.url));
    assert.equal(answer.status, 200, 'the service still serves the page');
  });

  test('a second start of the program brings the window back and ends at once', async () => {
    const second = startDesktop({ scenario: { desktopTestPage: 'root' } });
    try {
      const result = await exitWithin(second);
      assert.deepEqual(result, { code: 0, signal: null }, `the second start: ${second.output()}\nthe first: ${desktop.output()}`);
      await until('the main window is mapped', () => mainWindow()?.mapped);
    } finally {
      await second.stop();
    }
    requestClose(mainWindow());
    await until('the main window is unmapped again', () => mainWindow() && !mainWindow().mapped);
  });

  test('"打开 Tarnwey" shows the window again', async () => {
    assert.ok((await host.ask({ op: 'choose', pid: record.desktopPID, label: '打开 Tarnwey' })).chosen);
    await until('the main window is mapped', () => mainWindow()?.mapped);
  });

  test('"退出 Tarnwey" ends the program with 0, stops the service and removes the runtime record', async () => {
    assert.ok(processRuns(record.backendPID));
    assert.ok((await host.ask({ op: 'choose', pid: record.desktopPID, label: '退出 Tarnwey' })).chosen);
    const result = await exitWithin(desktop);
    assert.deepEqual(result, { code: 0, signal: null });
    assert.equal(processRuns(record.backendPID), false, 'no stand-in process is left');
    assert.equal(existsSync(join(desktop.data, 'desktop-runtime.json')), false);
  });
});

describe('a start made while the program quits', () => {
  let host;
  let quitting;
  let later;

  before(async () => {
    host = await startTrayHost(python);
  });

  after(async () => {
    await later?.stop();
    await quitting?.stop();
    await host?.stop();
  });

  test('waits for the quitting program to end and then runs by itself', async () => {
    // The service ignores "shutdown": the quit spends its whole grace period before it ends.
    quitting = startDesktop({ scenario: { desktopTestPage: 'root', process: { ignoreShutdown: true } }, seed: ACKNOWLEDGED });
    await waitForReport(quitting);
    const record = runtimeRecord(quitting);
    await host.registered(record.desktopPID);
    assert.ok((await host.ask({ op: 'choose', pid: record.desktopPID, label: '退出 Tarnwey' })).chosen);
    await until('the quit has asked the service to stop', () => existsSync(join(quitting.data, 'shutdown-ignored')));

    later = startDesktop({ scenario: { desktopTestPage: 'root' } });
    assert.equal(await exitWithin(later, 3000), 'still running', 'the later start ended as if a running program had taken it');
    assert.deepEqual(await exitWithin(quitting), { code: 0, signal: null });

    const report = await waitForReport(later);
    assert.equal(report.phase, 'done', report.failure);
    const laterRecord = runtimeRecord(later);
    assert.notEqual(laterRecord.desktopPID, record.desktopPID);
    assert.ok(processRuns(laterRecord.desktopPID), 'the later start runs as the program');
    assert.equal(processRuns(record.backendPID), false, 'the ignoring service was ended');
  });
});

describe('a window closed to the tray keeps its page running', () => {
  let host;
  let desktop;

  before(async () => {
    host = await startTrayHost(python);
  });

  after(async () => {
    await desktop?.stop();
    await host?.stop();
  });

  test('the hidden page goes on calling the bridge and the service until its work is done', async () => {
    // The rounds give the page seconds of work after its first paint, so the close lands midway.
    desktop = startDesktop({
      scenario: { desktopTestPage: 'root', desktopTestActions: { bridgeRounds: 300, fetchRounds: 1500 } },
      seed: ACKNOWLEDGED,
    });
    requestClose(await until('the main window shows', () => mainWindow()?.mapped && mainWindow()));
    await until('the main window is unmapped', () => mainWindow() && !mainWindow().mapped);
    const phaseAtHide = latestReport(desktop)?.phase ?? 'none';
    assert.notEqual(phaseAtHide, 'done', 'the page still had work left when its window was hidden');

    const report = await waitForReport(desktop);
    assert.equal(report.phase, 'done', report.failure);
    assert.equal(mainWindow()?.mapped, false, 'the page finished while its window stayed hidden');
    assert.ok(report.desktopInfo?.value, 'the bridge answered');
    assert.equal(typeof report.bridgeMs, 'number', 'every bridge round was answered');
    assert.equal(typeof report.fetchMs, 'number', 'every request reached the service');
    assert.match(report.stillHere, /^http:\/\/127\.0\.0\.1:\d+\//);
  });
});

describe('closing to the tray on a desktop without a tray host', () => {
  let desktop;

  after(async () => {
    await desktop?.stop();
  });

  test('the program starts, a close with the choice stored hides the window, and a second start shows it again', async () => {
    assert.equal(trayWatcherPresent(), false, 'no tray host on the bus');
    desktop = startDesktop({ scenario: { desktopTestPage: 'root' }, seed: ACKNOWLEDGED });
    const report = await waitForReport(desktop);
    assert.equal(report.phase, 'done', report.failure);
    const record = runtimeRecord(desktop);

    requestClose(await until('the main window shows', () => mainWindow()?.mapped && mainWindow()));
    await until('the main window is unmapped', () => mainWindow() && !mainWindow().mapped);
    assert.equal(noticeWindow(), undefined);
    await wait(300);
    assert.ok(processRuns(record.desktopPID), 'the program runs on');
    assert.ok(processRuns(record.backendPID), 'the service runs on');

    const second = startDesktop({ scenario: { desktopTestPage: 'root' } });
    try {
      const result = await exitWithin(second);
      assert.deepEqual(result, { code: 0, signal: null }, `the second start: ${second.output()}\nthe first: ${desktop.output()}`);
      await until('the main window is mapped again', () => mainWindow()?.mapped);
    } finally {
      await second.stop();
    }
  });
});

describe('tray relabelled by set_desktop_language', () => {
  let host;
  let desktop;

  before(async () => {
    host = await startTrayHost(python);
  });

  after(async () => {
    await desktop?.stop();
    await host?.stop();
  });

  test('the menu built in Chinese reads English after the page switched to "en", and SIGTERM still tidies up', async () => {
    desktop = startDesktop({ scenario: { desktopTestPage: 'root', desktopTestActions: { setLanguage: 'en' } } });
    const report = await waitForReport(desktop);
    assert.deepEqual(report.setLanguage, { value: null });
    const record = runtimeRecord(desktop);
    await host.registered(record.desktopPID);
    const { entries } = await host.ask({ op: 'menu', pid: record.desktopPID });
    assert.deepEqual(entries.map((entry) => entry.label), ['Open Tarnwey', '', 'Quit Tarnwey']);

    process.kill(record.desktopPID, 'SIGTERM');
    const result = await exitWithin(desktop);
    assert.deepEqual(result, { code: 0, signal: null });
    assert.equal(processRuns(record.backendPID), false);
    assert.equal(existsSync(join(desktop.data, 'desktop-runtime.json')), false);
  });
});
