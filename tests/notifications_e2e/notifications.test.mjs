// Toasts with the real executable: the test page's notify_attention shows a popup on dunst and a
// second call within two seconds is left out; with the window hidden to the tray, invoking the action of
// a popup shown then brings the window back and the page collects the target once; quitting
// from the tray ends the notification thread and the program with status 0.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { skipWithoutSessionDesktop, startTrayHost, usePrivateRuntimeFolder } from '../tray_e2e/tray-host.mjs';
import { exitWithin, mainWindow, screenshot, startDesktop, wait, waitForReport } from '../desktop_e2e/desktop-harness.mjs';
import { dunstctl, startDunst, until } from './dunst.mjs';

skipWithoutSessionDesktop();

const here = dirname(fileURLToPath(import.meta.url));
const python = process.env.TARNWEY_E2E_PYTHON ?? '/usr/bin/python3';
const TARGET = 'workflow:0f8fad5b-d9cb-469f-a165-70867728950e';
const TOAST_SPACING_MS = 2000;

const runtimeFolder = usePrivateRuntimeFolder('notifications-e2e-runtime-');

after(() => rmSync(runtimeFolder, { recursive: true, force: true }));

describe('toasts on dunst, a click back from the tray and the quit', () => {
  let dunst;
  let host;
  let desktop;
  let record;

  before(async () => {
    dunst = await startDunst();
    host = await startTrayHost(python);
    desktop = startDesktop({
      scenario: {
        desktopTestPage: 'root',
        desktopTestActions: { notify: { target: TARGET, kind: 'approval', count: 1 }, takeNotificationTarget: true },
      },
      seed: { 'close-to-tray-acknowledged.txt': '1\n' },
    });
    await waitForReport(desktop);
    record = JSON.parse(readFileSync(join(desktop.data, 'desktop-runtime.json'), 'utf8'));
    await host.registered(record.desktopPID);
  });

  after(async () => {
    await desktop?.stop();
    await host?.stop();
    await dunst?.stop();
  });

  test('notify_attention shows a popup and a second call within two seconds answers false', async () => {
    const report = await waitForReport(desktop);
    assert.deepEqual(report.notifyFirst, { value: true }, desktop.output());
    // A toast is refused within two seconds of the one shown before it. Both were asked while
    // the page's two calls ran; a busy machine may stretch those past two seconds, and then the
    // second may be shown too (the spacing itself is tested with a fake clock).
    assert.equal(typeof report.notifySecond.value, 'boolean', JSON.stringify(report.notifySecond));
    if (report.notifyBothMs < TOAST_SPACING_MS) assert.deepEqual(report.notifySecond, { value: false });
    await until('dunst shows the popup', () => Number(dunstctl('count', 'displayed')) >= 1);
    await wait(300);
    screenshot('notification-popup.png');
  });

  test('with the window hidden to the tray, the popup\'s action brings it back and the page takes the target once', async () => {
    execFileSync(python, [join(here, '..', 'tray_e2e', 'close-window.py'), (await until('the main window shows', () => mainWindow()?.mapped && mainWindow())).id]);
    await until('the main window is unmapped', () => mainWindow() && !mainWindow().mapped);

    // A popup lasts seconds only: the page shows a fresh one once its window is hidden.
    const hidden = await waitForReport(desktop, 'notified-hidden');
    assert.deepEqual(hidden.notifyHidden, { value: true });
    assert.notEqual(dunstctl('action', '0'), null, 'dunstctl action 0 ran');
    await until('the main window is mapped again', () => mainWindow()?.mapped);
    const report = await waitForReport(desktop, 'taken');
    assert.deepEqual(report.taken, [{ value: TARGET }, { value: null }]);
  });

  test('quitting from the tray ends the notification thread and the program with status 0', async () => {
    assert.ok((await host.ask({ op: 'choose', pid: record.desktopPID, label: '退出 Tarnwey' })).chosen);
    const result = await exitWithin(desktop);
    assert.deepEqual(result, { code: 0, signal: null }, desktop.output());
  });
});
