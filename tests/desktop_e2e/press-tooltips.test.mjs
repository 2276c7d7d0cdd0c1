// No tooltip comes up over what a press opened, in the real window, when the press follows the
// pointer's arrival at once, as a quick hand makes it. WebKitGTK's tooltips are windows of their
// own, of the tooltip type, that GTK puts up once the pointer has rested a moment on an element
// with a title: a moment counted from the arrival, so it runs on after a quick press, and the
// tooltip would stand over the menu the press opened, or over the button that took the pressed
// one's place.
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

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { timeout: 5000 });

/** The windows of the tooltip type mapped on the display now, by id. */
function mappedTooltips() {
  return topWindows()
    .filter((window) => window.mapped)
    .filter((window) => {
      try {
        return execFileSync('xprop', ['-id', window.id, '_NET_WM_WINDOW_TYPE'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).includes('_NET_WM_WINDOW_TYPE_TOOLTIP');
      } catch {
        return false;  // gone meanwhile
      }
    })
    .map((window) => window.id);
}

// Far past GTK's hover delay (half a second), on any machine that keeps time.
const WATCH_MS = 2000;

// Each control pressed: the conversation it shows in, where it is, and what the press opens (or
// what takes the control's place).
const presses = [
  {
    name: "the history row's menu",
    conversation: '整理 0.1.35 的发布说明',
    trigger: { selector: '.history-row .context-more', text: '整理 0.1.35 的发布说明' },
    opened: '[role="menu"]',
  },
  { name: "the rail's 更多", trigger: { selector: '.rail-bottom button[aria-haspopup="menu"]' }, opened: '[role="menu"]' },
  { name: '外观', trigger: { selector: '.theme-toggle' }, opened: '[role="menu"]' },
  {
    name: "the file card's 更多操作",
    conversation: '把 CSV 导入改为流式解析',
    trigger: { selector: '.task-file-row .context-more' },
    opened: '[role="menu"]',
  },
  {
    name: '停止, which 发送 replaces under the pointer',
    conversation: 'Release notes, long conversation',
    trigger: { selector: '.stop-message' },
    replaced: '.stop-message',
    opened: '.send-message:not(.stop-message)',
  },
];

// Where the hold is kept, on this side of the page.
const TOOLTIP_HOLD = 'src/platform/linux/web_view_tooltips.cpp';

describe('a press made on arrival brings up no tooltip over what it opened', () => {
  let desktop;
  let main;
  let stopped = false;

  before(async () => {
    // The long conversation is running, and so shows its stop button.
    desktop = startDesktop({
      scenario: { desktopTestPage: true, desktopTestDriver: true, longConversation: { messages: 4 } },
      leakCheck: [TOOLTIP_HOLD],
    });
    await drive(desktop, { action: 'locate', selector: '.conversation-row' });
    for (const deadline = Date.now() + HANG_MS; !(main = mainWindow())?.mapped; await wait(200)) {
      if (Date.now() > deadline) throw new Error(`the main window did not show: ${JSON.stringify(visibleWindows())}`);
    }
  });

  after(async () => {
    if (!stopped) await desktop?.stop();
  });

  test('the pointer resting on a control brings up its tooltip', async () => {
    const control = await drive(desktop, { action: 'locate', selector: '.rail-top .rail-button', text: '新会话' });
    assert.ok(control.title);
    xdotool('mousemove', '--window', main.id, control.x, control.y);
    for (const deadline = Date.now() + HANG_MS; mappedTooltips().length === 0; await wait(100)) {
      if (Date.now() > deadline) throw new Error(`no tooltip came up over ${control.title}`);
    }
  });

  for (const press of presses) {
    test(press.name, async () => {
      if (press.conversation) {
        const row = { selector: '.conversation-row', text: press.conversation };
        await drive(desktop, { action: 'locate', ...row });
        // Its own row selected: the conversation is drawn a moment after the press, and the one
        // before stays selected until then.
        await drive(desktop, { action: 'click', ...row, expect: `.conversation-row.selected[aria-label*=${JSON.stringify(press.conversation)}]` });
      }
      // The pointer waits off the window, where nothing has a tooltip, until none shows.
      xdotool('mousemove', main.width + 50, main.height + 50);
      for (const deadline = Date.now() + HANG_MS; mappedTooltips().length > 0; await wait(100)) {
        if (Date.now() > deadline) throw new Error('a tooltip stayed up with the pointer off the window');
      }
      // Located once the page stands still (a marker, unseen, waits for its transitions and
      // animations), so the pointer lands where the control is drawn.
      await drive(desktop, { action: 'mark', colour: 'rgba(0, 0, 0, 0)' });
      const trigger = await drive(desktop, { action: 'locate', ...press.trigger });
      assert.ok(trigger.title, 'the control has a title, and so a tooltip');

      xdotool('mousemove', '--window', main.id, trigger.x, trigger.y, 'click', 1);
      const seen = new Set();
      for (const end = Date.now() + WATCH_MS; Date.now() < end; await wait(100)) {
        for (const id of mappedTooltips()) seen.add(id);
      }
      for (const id of mappedTooltips()) seen.add(id);
      assert.deepEqual([...seen], [], 'tooltip windows shown after the press');
      await drive(desktop, { action: 'wait', expect: press.opened, gone: press.replaced });

      if (press.opened === '[role="menu"]') {
        xdotool('key', 'Escape');
        await drive(desktop, { action: 'wait', gone: '[role="menu"]' });
      }
    });
  }

  // Each press and each pointer move asked about while held sends the page a question: what it
  // sends is released once asked, not kept for the life of the window.
  test('what the hold asked the page is not kept once the program ends', async () => {
    stopped = true;
    const { leaks } = await desktop.stop();
    assert.deepEqual(leaks, [], `left allocated through ${TOOLTIP_HOLD}`);
  });
});
