// The window keeps painting as each view opens, drawn as on a machine without a GPU (WebKit's GL
// compositor off), with the desktop's default settings and animations on: after each view the
// page shows a new marker and a frame of the window read from the screen must show it. A feature
// that paints only through the compositor (a view transition) leaves the window blank for good.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { HANG_MS, mainWindow, missingPrerequisite, sendKeys, startDesktop, visibleWindows, wait } from './desktop-harness.mjs';
import { drive, paintingFailure } from './window-painting.mjs';

const skip = missingPrerequisite();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

const CONVERSATION = '整理 0.1.35 的发布说明';
const INSPECTOR_OPEN = '.conversation-shell.with-network .live-inspector';
const INSPECTOR_CLOSED = '.conversation-shell:not(.with-network)';
const DIALOG = 'dialog[open]';
const SEND = 'form button[aria-label="发送消息"]';
const SEND_READY = `${SEND}:not(:disabled)`;

const keys = (...names) => ({ keys: names });
const click = (selector, expect, text) => ({ action: 'click', selector, expect, ...(text ? { text } : {}) });
const closeDialog = [keys('Escape'), { action: 'wait', gone: DIALOG }];
const fromPalette = (entry, expect) => [
  keys('ctrl+k'),
  { action: 'wait', expect: '.workspace-command-palette' },
  click('.command-palette-option', expect, entry),
];
const settingsEntry = (id, expect = `.settings-nav-entry[data-nav="${id}"][aria-current="page"]`) => click(`.settings-nav-entry[data-nav="${id}"]`, expect);

// Each view as a person opens it, in an order that leaves the next one's way open: [name, what
// opens it, what closes it again before the next].
const views = [
  ['a conversation', [click('.conversation-row', '.conversation-row.selected', CONVERSATION)]],
  ['the inspector by Ctrl+J', [keys('ctrl+j'), { action: 'wait', expect: INSPECTOR_OPEN }]],
  ['the inspector closed by Ctrl+J', [keys('ctrl+j'), { action: 'wait', expect: INSPECTOR_CLOSED }]],
  ['the inspector by its button', [click('.rail-toggle', INSPECTOR_OPEN)]],
  ['the inspector closed by its button', [click('.rail-toggle', INSPECTOR_CLOSED)]],
  ['the project changes by 改动', [click('.workspace-tools .workspace-tool', '[aria-label="项目改动"]', '改动')], [click('.rail-toggle', INSPECTOR_CLOSED)]],
  ['the attention centre from the rail', [click('.utility-nav-entry', '.attention-page', '待办中心')]],
  // A completion toast's click opens its conversation through this same attention target.
  ['an attention item', [click('.attention-card', '.conversation-row.selected')]],
  ['the palette', [keys('ctrl+k'), { action: 'wait', expect: '.workspace-command-palette' }], [keys('Escape'), { action: 'wait', gone: '.workspace-command-palette' }]],
  ['the models view', fromPalette('设备与模型', '.settings-nav')],
  ['the attention centre from the settings navigation', [settingsEntry('attention', '.attention-page')]],
  ...['models', 'execution', 'network', 'diagnostics', 'knowledge', 'trash'].map((id) => [`the settings view ${id}`, [settingsEntry(id)]]),
  ...['shortcuts', 'language', 'about'].map((id) => [`the dialog ${id}`, [settingsEntry(id, DIALOG)], closeDialog]),
  ['the dialog folder', [settingsEntry('execution'), click('button', DIALOG, '添加执行文件夹')], closeDialog],
  ['the dialog concurrency', [settingsEntry('network'), click('.concurrency-button', DIALOG)], closeDialog],
  ['the conversation again', [click('.settings-nav-back', '.conversation-row.selected')]],
  ['the dialog profile', [click('.history-profile-edit', DIALOG)], closeDialog],
  ['the dialog queue', fromPalette('本机执行队列', DIALOG), closeDialog],
  ['the dialog templates', fromPalette('提示词模板', DIALOG), closeDialog],
  ['the dialog export', fromPalette('导出会话', DIALOG), closeDialog],
  // In a new conversation's composer: a send that stops for want of a model, then the file dropped
  // is the one the preview shows next.
  ['a new conversation', [keys('ctrl+shift+n'), { action: 'wait', gone: '.conversation-row.selected' }]],
  ['the dialog model guide', [click('.conversation-starter', SEND_READY), click(SEND, `${DIALOG}.model-guide-dialog`)], closeDialog],
  ["the composer's drop overlay", [{ action: 'drag', selector: 'form textarea', expect: '.composer-drop-overlay' }],
    [{ action: 'drag', type: 'drop', selector: 'form textarea', gone: '.composer-drop-overlay', expect: 'form .file-preview-button' }]],
  ["the file preview's blurred surroundings", [click('form .file-preview-button', '.file-preview-surroundings')], closeDialog],
];

describe('the window keeps painting as each view opens, drawn without the GL compositor', () => {
  let desktop;
  let window;

  before(async () => {
    desktop = startDesktop({
      // The default model is one the engine no longer offers, so a new conversation's send stops
      // at the model guide; the demonstration's conversations keep models it offers.
      scenario: { desktopTestPage: true, desktopTestDriver: true, records: { defaultModel: 'retired-model' } },
      // Drawn as without a GPU on every machine, whether or not this one has one.
      env: { LIBGL_ALWAYS_SOFTWARE: '1' },
    });
    await drive(desktop, { action: 'wait', expect: '.conversation-row' });
    for (const deadline = Date.now() + HANG_MS; !(window = mainWindow())?.mapped; await wait(200)) {
      if (Date.now() > deadline) throw new Error(`the main window did not show: ${JSON.stringify(visibleWindows())}`);
    }
  });

  after(async () => {
    await desktop?.stop();
  });

  test('the page is offered motion, as with default settings', async () => {
    const state = await drive(desktop, { action: 'state' });
    assert.equal(state.reducedMotion, false);
  });

  test('each view opened leaves the window painting', async () => {
    const perform = async (steps) => {
      for (const step of steps) {
        if (step.keys) await sendKeys('^Tarnwey$', step.keys);
        else await drive(desktop, step);
      }
    };
    assert.equal(await paintingFailure(desktop, window, 'painting-0.png'), null, 'the workspace');
    for (const [index, [name, open, close = []]] of views.entries()) {
      await perform(open);
      assert.equal(await paintingFailure(desktop, window, `painting-${index + 1}.png`), null, `after ${name}`);
      await perform(close);
    }
  });
});
