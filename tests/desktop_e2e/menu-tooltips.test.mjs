// A menu's first entry takes a click made the moment the menu appears, in the real window, after
// the pointer rested on the trigger until its tooltip showed. WebKitGTK draws that tooltip as a
// window of its own just below the trigger, where the menu opens: a tooltip that comes up again
// after the press stands over the first entries and takes the click meant for them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { HANG_MS, mainWindow, missingPrerequisite, startDesktop, topWindows, visibleWindows, wait } from './desktop-harness.mjs';
import { drive } from './window-painting.mjs';

const skip = missingPrerequisite();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

const CONVERSATION = '整理 0.1.35 的发布说明';
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { timeout: 5000 });

/** The windows shown besides the main one: a tooltip is one of them. */
const otherWindows = (main) => topWindows().filter((window) => window.mapped && window.id !== main.id && window.width > 1 && window.height > 1);

async function until(what, holds, ms = 60000) {
  for (const deadline = Date.now() + ms; ; await wait(100)) {
    const value = holds();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} within ${ms} ms: ${JSON.stringify(visibleWindows())}`);
  }
}

const menus = [
  {
    name: "the history row's menu, its entry 置顶",
    hover: { selector: '.history-row', text: CONVERSATION },
    trigger: { selector: '.history-row .context-more', text: CONVERSATION },
    tip: /^更多操作\n/,
    entry: '置顶',
    done: `.history-row .conversation-item[aria-label*="${CONVERSATION}"][aria-label*="已置顶"]`,
  },
  {
    name: "the conversation's menu, its entry 会话上下文",
    trigger: { selector: '.workspace-tools button[aria-haspopup="menu"]', text: '更多会话操作' },
    tip: /^更多会话操作$/,
    entry: '会话上下文',
    done: '.context-panel',
  },
];

/** Opens the menu by a click the page makes, answers where its entry is drawn, and closes it again. */
async function openedEntry(desktop, menu) {
  await drive(desktop, { action: 'click', ...menu.trigger, expect: '[role="menu"]' });
  const entry = await drive(desktop, { action: 'locate', selector: '[role="menu"] [role^="menuitem"]', text: menu.entry });
  await drive(desktop, { action: 'click', ...menu.trigger, gone: '[role="menu"]' });
  return entry;
}

describe('a menu opened after its tooltip showed takes the click made at once on its first entries', () => {
  let desktop;
  let main;

  before(async () => {
    desktop = startDesktop({ scenario: { desktopTestPage: true, desktopTestDriver: true } });
    await drive(desktop, { action: 'locate', selector: '.conversation-row', text: CONVERSATION });
    await drive(desktop, { action: 'click', selector: '.conversation-row', text: CONVERSATION, expect: '.conversation-row.selected' });
    for (const deadline = Date.now() + HANG_MS; !(main = mainWindow())?.mapped; await wait(200)) {
      if (Date.now() > deadline) throw new Error(`the main window did not show: ${JSON.stringify(visibleWindows())}`);
    }
  });

  after(async () => {
    await desktop?.stop();
  });

  for (const menu of menus) {
    test(menu.name, async () => {
      if (menu.hover) {
        const row = await drive(desktop, { action: 'locate', ...menu.hover });
        xdotool('mousemove', '--window', main.id, row.x, row.y);
      }
      const trigger = await drive(desktop, { action: 'locate', ...menu.trigger });
      assert.match(trigger.title ?? '', menu.tip);
      // Where the entry is drawn, from a first opening that puts up no tooltip: the menu opens in
      // the same place at every press.
      const entry = await openedEntry(desktop, menu);
      // Resting on the trigger, moving a little now and then as a hand does, until the tooltip is up.
      xdotool('mousemove', '--window', main.id, trigger.x, trigger.y);
      await until('no tooltip showed over the trigger', () => {
        xdotool('mousemove', '--window', main.id, trigger.x + (Date.now() % 2), trigger.y);
        return otherWindows(main).length > 0;
      });
      // The press, the hand still a moment on the trigger, and the entry pressed on the pointer's
      // way down to it, while the menu has just appeared.
      xdotool('mousemove', '--window', main.id, trigger.x, trigger.y, 'click', 1);
      for (let moment = 0; moment < 6; moment += 1) {
        await wait(50);
        xdotool('mousemove', '--window', main.id, trigger.x + (moment % 2), trigger.y);
      }
      const steps = 4;
      for (let step = 1; step <= steps; step += 1) {
        xdotool('mousemove', '--window', main.id, Math.round(trigger.x + ((entry.x - trigger.x) * step) / steps), Math.round(trigger.y + ((entry.y - trigger.y) * step) / steps));
        await wait(25);
      }
      xdotool('click', 1);
      await drive(desktop, { action: 'wait', gone: '[role="menu"]', expect: menu.done });
      assert.match((await drive(desktop, { action: 'locate', ...menu.trigger })).title ?? '', menu.tip);
      // Out of the way of the next test's trigger.
      xdotool('key', 'Escape');
      await drive(desktop, { action: 'wait', gone: '.context-panel' });
    });
  }
});
