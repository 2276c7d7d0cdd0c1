// Files dragged from another program into the real window, as a file manager drags them: a small
// GTK window in a process of its own offers the files' addresses, and the pointer carries them over
// with xdotool. The drafts the page mirrors to the service tell what the drops attached and typed.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { missingPrerequisite, startDesktop, visibleWindows, wait, waitForWindow } from './desktop-harness.mjs';

const skip = missingPrerequisite();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

const here = dirname(fileURLToPath(import.meta.url));
// Debian's interpreter: the one with the GTK bindings.
const python = process.env.TARNWEY_E2E_PYTHON ?? '/usr/bin/python3';

// Places in the main window (1280 × 840) of the start page with the demonstration's workspace, as
// this window lays it out: the composer's text box, the paired build server's card, and the
// history's empty foot.
const COMPOSER = [780, 716];
const PEER_CARD = [664, 288];
const HISTORY = [130, 770];

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { timeout: 5000 });

/** A drag source offering `paths` as a file manager does; resolves once its window shows. */
async function dragSource(paths) {
  const child = spawn(python, [join(here, 'drag-source.py'), 1380, 80, ...paths.map((path) => pathToFileURL(path).href)], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ready, failed) => {
    child.stdout.on('data', (chunk) => String(chunk).includes('ready') && ready());
    child.on('exit', (code) => failed(new Error(`the drag source ended (${code})`)));
  });
  return { window: await waitForWindow('^tarnwey-drag-source$'), stop: () => child.kill() };
}

/**
 * Drags `paths` from a drag source to `point` of the main window and lets go there. The pointer
 * moves in steps, pausing, so that each side handles every motion before the next.
 */
async function dropFiles(main, paths, [x, y]) {
  const source = await dragSource(paths);
  try {
    xdotool('mousemove', '--window', source.window, 60, 60);
    await wait(200);
    xdotool('mousedown', 1);
    for (let step = 1; step <= 4; step += 1) {
      xdotool('mousemove', '--window', source.window, 60 + step * 10, 60);
      await wait(100);
    }
    // The page answers the first motions over it by laying its file input over the conversation:
    // the pointer lingers, moving a little, so the motions after that find the input and the drop
    // is accepted by the time the button is released, even on a busy machine.
    const linger = Array.from({ length: 10 }, (_, index) => [index % 2 === 0 ? 4 : 0, 0]);
    for (const [dx, dy] of [[300, 0], [150, 0], [40, 0], [8, 4], ...linger]) {
      xdotool('mousemove', '--window', main, x + dx, y + dy);
      await wait(250);
    }
    xdotool('mouseup', 1);
    await wait(500);
  } finally {
    source.stop();
  }
}

function workspaceRecord(data) {
  try {
    return JSON.parse(readFileSync(join(data, 'workspace.json'), 'utf8'));
  } catch {
    return null;
  }
}

/** The blank conversation's draft as the page last mirrored it to the service. */
function newDraft(data) {
  const record = workspaceRecord(data);
  const stored = Object.values(record?.draftsByUser ?? {}).find((value) => typeof value === 'string');
  return stored ? JSON.parse(stored).drafts?.new ?? null : null;
}

async function untilDraft(data, holds, what) {
  const deadline = Date.now() + 60000;
  for (;;) {
    const draft = newDraft(data);
    if (draft && holds(draft)) return draft;
    if (Date.now() > deadline) throw new Error(`the draft never showed ${what}: ${JSON.stringify(draft)}`);
    await wait(200);
  }
}

const names = (draft) => draft.files.map((entry) => entry.file.name);

describe('files dragged in from another program', () => {
  let root;
  let desktop;
  let main;
  const file = (name) => join(root, name);

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'tarnwey-drop-'));
    for (const name of ['a.txt', 'b.csv', 'c.md', 'd.txt', 'e.txt', 'f.txt']) writeFileSync(file(name), `${name}\n`);
    mkdirSync(file('photos'));
    writeFileSync(join(file('photos'), 'inside.txt'), 'inside\n');
    desktop = startDesktop();
    main = await waitForWindow('^Tarnwey$', 180000);
    // The page is ready once what is typed into the composer reaches the service's mirror.
    const deadline = Date.now() + 180000;
    while (!newDraft(desktop.data)?.text) {
      if (Date.now() > deadline) throw new Error(`the page never took typing; program output:\n${desktop.output()}`);
      xdotool('mousemove', '--window', main, ...COMPOSER, 'click', 1);
      xdotool('type', 'x');
      await wait(1000);
    }
    // Cleared the same way, the composer clicked first each time and something typed before the
    // clearing: keys pressed while the page still draws the composer anew reach no text box, and each
    // try changes the draft, so the mirror is sent the cleared text again.
    const clearing = Date.now() + 60000;
    while (newDraft(desktop.data)?.text !== '') {
      if (Date.now() > clearing) throw new Error(`the draft never showed the text cleared: ${JSON.stringify(newDraft(desktop.data))}`);
      xdotool('mousemove', '--window', main, ...COMPOSER, 'click', 1);
      xdotool('type', 'y');
      xdotool('key', '--clearmodifiers', 'ctrl+a', 'BackSpace');
      await wait(1000);
    }
  });

  after(async () => {
    await desktop?.stop();
    if (root) rmSync(root, { recursive: true, force: true });
  });

  test('two files dropped on the composer are attached, and nothing is typed', async () => {
    await dropFiles(main, [file('a.txt'), file('b.csv')], COMPOSER);
    const draft = await untilDraft(desktop.data, (each) => each.files.length > 0, 'attachments');
    assert.deepEqual(names(draft), ['a.txt', 'b.csv']);
    assert.equal(draft.text, '');
  });

  test('a file dropped on a device card is attached and the work is routed to that device', async () => {
    const peer = workspaceRecord(desktop.data).network.paired.find((node) => node.name === '构建服务器');
    await dropFiles(main, [file('c.md')], PEER_CARD);
    const draft = await untilDraft(desktop.data, (each) => each.files.length > 2, 'the third attachment');
    assert.deepEqual(names(draft), ['a.txt', 'b.csv', 'c.md']);
    assert.match(JSON.stringify(draft.routing), new RegExp(peer.id));
  });

  test('a folder is refused: the next drop adds only its own file', async () => {
    await dropFiles(main, [file('photos')], COMPOSER);
    await dropFiles(main, [file('d.txt')], COMPOSER);
    const draft = await untilDraft(desktop.data, (each) => each.files.length > 3, 'the fourth attachment');
    assert.deepEqual(names(draft), ['a.txt', 'b.csv', 'c.md', 'd.txt']);
  });

  test('a drop outside the conversation adds nothing and opens nothing', async () => {
    await dropFiles(main, [file('e.txt')], HISTORY);
    await dropFiles(main, [file('f.txt')], COMPOSER);
    const draft = await untilDraft(desktop.data, (each) => each.files.length > 4, 'the fifth attachment');
    assert.deepEqual(names(draft), ['a.txt', 'b.csv', 'c.md', 'd.txt', 'f.txt']);
    assert.equal(draft.text, '');
    // No window that could show a page besides the main one (GTK keeps a 1 × 1 window for drags,
    // and a tooltip under the resting pointer is a small window of its own).
    const shown = visibleWindows().filter((window) => window.name !== 'tarnwey-drag-source' && window.width >= 300 && window.height >= 200);
    assert.deepEqual(shown, [{ name: 'Tarnwey', width: 1280, height: 840 }]);
  });
});
