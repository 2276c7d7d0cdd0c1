// The built page in the desktop window with dunst: while the window is hidden to the tray, a
// workflow that completes shows one notification, and invoking its action brings the window back
// with that workflow's conversation open.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { skipWithoutSessionDesktop, startTrayHost, usePrivateRuntimeFolder } from '../tray_e2e/tray-host.mjs';
import { HANG_MS, mainWindow, startDesktop } from '../desktop_e2e/desktop-harness.mjs';
import { paintingFailure } from '../desktop_e2e/window-painting.mjs';
import { dunstctl, shownAndWaiting, startDunst, until } from './dunst.mjs';

skipWithoutSessionDesktop();

const here = dirname(fileURLToPath(import.meta.url));
const python = process.env.TARNWEY_E2E_PYTHON ?? '/usr/bin/python3';
const TITLE = '汇总本周任务';

const runtimeFolder = usePrivateRuntimeFolder('completed-task-e2e-runtime-');
after(() => rmSync(runtimeFolder, { recursive: true, force: true }));

/** The page's latest "view" report: the open conversation's heading, visibility, answered checks. */
function view(desktop) {
  try {
    const report = JSON.parse(readFileSync(join(desktop.data, 'desktop-test-report.json'), 'utf8'));
    return report.phase === 'view' ? report : null;
  } catch {
    return null;  // not written yet, or being replaced
  }
}

/** Signs in to the desktop's service as the page does, and creates a workflow there. */
async function createWorkflow(desktop) {
  const { url } = JSON.parse(readFileSync(join(desktop.data, 'desktop-runtime.json'), 'utf8'));
  const token = readFileSync(join(desktop.data, 'desktop-auth-token.txt'), 'utf8').trim();
  const call = (path, body, headers = {}) => fetch(new URL(`api${path}`, url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Tarnwey-Request': '1', ...headers },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(HANG_MS),
  });
  const signedIn = await call('/auth/desktop', {}, { 'X-Tarnwey-Desktop-Token': token });
  assert.equal(signedIn.status, 200, await signedIn.clone().text());
  const cookie = signedIn.headers.get('set-cookie').split(';')[0];
  const created = await call('/workflows', { requestID: randomUUID(), title: TITLE, description: TITLE }, { Cookie: cookie });
  assert.equal(created.status, 200, await created.clone().text());
  return (await created.json()).id;
}

describe('a completed workflow notifies on dunst and its action opens it', () => {
  let dunst;
  let host;
  let desktop;

  before(async () => {
    dunst = await startDunst();
    host = await startTrayHost(python);
    desktop = startDesktop({
      scenario: { desktopTestPage: true, desktopTestViewProbe: true, desktopTestDriver: true, engine: { stepDelayMs: 200, streamChunkMs: 20, chunkCharacters: 200 } },
      seed: { 'close-to-tray-acknowledged.txt': '1\n' },
      // Drawn as without a GPU on every machine, whether or not this one has one.
      env: { LIBGL_ALWAYS_SOFTWARE: '1' },
    });
  });

  after(async () => {
    await desktop?.stop();
    await host?.stop();
    await dunst?.stop();
  });

  test('hidden to the tray, the window comes back on the workflow through the notification', async () => {
    // The first answered check is the baseline: only what completes after it is news.
    await until('the workspace has answered an attention check', () => view(desktop)?.attentionChecks >= 1);
    const { desktopPID } = JSON.parse(readFileSync(join(desktop.data, 'desktop-runtime.json'), 'utf8'));
    await host.registered(desktopPID);
    const shown = await until('the main window shows', () => mainWindow()?.mapped && mainWindow());
    execFileSync(python, [join(here, '..', 'tray_e2e', 'close-window.py'), shown.id]);
    await until('the main window is hidden', () => mainWindow() && !mainWindow().mapped && view(desktop)?.visibility === 'hidden');
    assert.notEqual(view(desktop).heading, TITLE);

    await createWorkflow(desktop);
    await until('dunst shows a notification', () => shownAndWaiting() >= 1);
    assert.equal(shownAndWaiting(), 1, 'one notification for one completed workflow');
    assert.notEqual(dunstctl('action', '0'), null, 'dunstctl action 0 ran');

    await until('the main window is mapped again', () => mainWindow()?.mapped);
    const opened = await until('the page shows the workflow', () => {
      const seen = view(desktop);
      return seen?.heading === TITLE && seen.visibility === 'visible' && seen;
    }, HANG_MS, () => JSON.stringify(view(desktop)));
    assert.equal(opened.heading, TITLE);
    assert.ok(mainWindow()?.mapped, 'the window stays shown');
    // The target opens as a view transition where the page is offered one: the window paints on.
    assert.equal(await paintingFailure(desktop, mainWindow(), 'painting-toast-target.png'), null);
    await until('the notification has gone with its action', () => shownAndWaiting() === 0);
  });
});
