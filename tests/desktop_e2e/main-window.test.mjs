// The main window with the real executable and the stand-in service: the page, the bridge, what
// frames inside the page can reach, and the navigation filter.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { missingPrerequisite, screenshot, startDesktop, startForeignServer, visibleWindows, waitForReport } from './desktop-harness.mjs';

const skip = missingPrerequisite();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

describe('main window on the test page', () => {
  let desktop;
  let foreign;
  let report;
  let windows;

  before(async () => {
    foreign = await startForeignServer();
    desktop = startDesktop({
      scenario: { desktopTestPage: 'root', desktopTestActions: { setLanguage: 'en', foreignOrigin: foreign.origin } },
    });
    report = await waitForReport(desktop);
    windows = visibleWindows();
    screenshot('desktop-main-window.png');
  });

  after(async () => {
    await desktop?.stop();
    await foreign?.close();
  });

  test('the page ran to the end in one piece', () => {
    assert.equal(report.phase, 'done', report.failure);
    assert.match(report.stillHere, /^http:\/\/127\.0\.0\.1:\d+\/$/, 'refused navigations leave the page where it was');
  });

  test('the window shows the page and a screenshot is kept', () => {
    const main = windows.filter((window) => window.name === 'Tarnwey' && window.width === 1280 && window.height === 840);
    assert.equal(main.length, 1, JSON.stringify(windows));
    assert.ok(statSync(join(process.env.TARNWEY_E2E_ARTIFACTS ?? 'test-artifacts', 'desktop-main-window.png')).size > 0);
  });

  test('the start-up script hands the page its theme and session key', () => {
    assert.equal(report.theme, 'system');
    assert.match(report.themeSession, /^tarnwey\.theme\.session\.[1-9]\d*$/);
  });

  test('the top frame has the bridge, read-only, answering through promises', () => {
    assert.equal(report.hasBridge, true);
    assert.equal(report.desktopFlag, true);
    assert.equal(report.bridgeWritable, false);
    assert.equal(report.invokeResultType, 'function');
    assert.equal(report.unknownCommand.error, 'Command no_such_command not allowed by ACL');
    assert.match(report.badArguments.error, /^invalid args `theme` for command `set_desktop_theme`/);
  });

  test('a command that runs as a task checks its caller through the main loop and answers from its worker', () => {
    // A build without a release host has nothing to confirm.
    assert.deepEqual(report.taskCommand, { value: true });
  });

  test('desktop_info answers the record with the token in its order', () => {
    const info = report.desktopInfo.value;
    assert.deepEqual(Object.keys(info), ['version', 'dataDirectory', 'desktopToken', 'locale', 'theme']);
    assert.equal(info.desktopToken, readFileSync(join(desktop.data, 'desktop-auth-token.txt'), 'utf8').trim());
    assert.ok(info.desktopToken.length > 0);
    assert.equal(info.dataDirectory, desktop.data);
    assert.equal(info.locale, 'zh-CN');
  });

  test('frames inside the page have no bridge and their forged calls are refused', () => {
    for (const name of ['same-origin', 'sandboxed']) {
      const frame = report.frames[name];
      assert.ok(frame, `the ${name} frame reported`);
      assert.equal(frame.hasBridge, false, name);
      assert.equal(frame.hasTheme, false, name);
      for (const forged of [frame.forgedWithoutToken, frame.forgedWithGuess]) {
        assert.deepEqual(JSON.parse(forged), { ok: false, error: 'bridge call refused' }, name);
      }
    }
  });

  test('another origin is neither framed nor navigated to, and window.open opens nothing', () => {
    assert.equal(report.crossOriginFrame, 'about:blank');
    assert.deepEqual(foreign.hits, []);
    assert.equal(report.windowOpenGaveWindow, false);
    assert.equal(windows.filter((window) => window.name !== 'Tarnwey').length, 0, JSON.stringify(windows));
  });

  test('set_desktop_language "en" stores exactly "en" and the title stays Tarnwey', () => {
    assert.deepEqual(report.setLanguage, { value: null });
    assert.equal(readFileSync(join(desktop.data, 'ui-language.txt'), 'utf8'), 'en');
    assert.ok(windows.some((window) => window.name === 'Tarnwey' && window.width === 1280));
  });
});

describe('main window with a stored dark theme', () => {
  test('the page starts dark under a key of its own', async () => {
    const desktop = startDesktop({ scenario: { desktopTestPage: 'root' }, seed: { 'ui-theme.txt': 'dark' } });
    try {
      const report = await waitForReport(desktop);
      assert.equal(report.theme, 'dark');
      assert.equal(report.desktopInfo.value.theme, 'dark');
      assert.match(report.themeSession, /^tarnwey\.theme\.session\.\d+$/);
    } finally {
      await desktop.stop();
    }
  });
});
