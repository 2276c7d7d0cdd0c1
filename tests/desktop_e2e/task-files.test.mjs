// The task-file and project-folder commands in the real executable: the save and folder pickers
// with their titles in both languages, the application chooser, and opening a file with the
// default application of its type (a recording application placed first in XDG_DATA_DIRS).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { missingPrerequisite, screenshot, sendKeys, startDesktop, wait, waitForCall, waitForReport, waitForWindow, windowTitle } from './desktop-harness.mjs';

const skip = missingPrerequisite();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

const saveTitle = { zh: '另存任务文件（请选择未使用的文件名）', en: 'Save task file as (choose an unused filename)' };
const folderTitle = { zh: '选择可信的普通项目文件夹', en: 'Choose a trusted regular project folder' };

// A desktop whose only application for text files records the URIs it is given.
function recordingApplications(root) {
  const applications = join(root, 'data', 'applications');
  mkdirSync(applications, { recursive: true });
  mkdirSync(join(root, 'config'));
  // A private runtime folder gives this program its own single-instance lock, whatever else runs.
  mkdirSync(join(root, 'run'), { mode: 0o700 });
  const received = join(root, 'received');
  writeFileSync(join(root, 'record.sh'), `for a in "$@"; do printf '%s\\n' "$a" >> '${received}'; done\n`);
  writeFileSync(join(applications, 'tarnwey-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Tarnwey recorder\nNoDisplay=true\nExec=/bin/sh ${join(root, 'record.sh')} %U\nMimeType=text/plain;\n`);
  writeFileSync(join(applications, 'mimeapps.list'), '[Default Applications]\ntext/plain=tarnwey-recorder.desktop\n');
  return {
    received,
    env: {
      XDG_DATA_DIRS: `${join(root, 'data')}:/usr/local/share:/usr/share`,
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_CONFIG_DIRS: join(root, 'config'),
      XDG_DATA_HOME: join(root, 'home-data'),
      XDG_RUNTIME_DIR: join(root, 'run'),
    },
  };
}

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

describe('task-file pickers, chooser and open on the test page', () => {
  let root;
  let desktop;
  let recorder;

  before(() => {
    root = mkdtempSync(join(tmpdir(), 'tarnwey-task-files-'));
    mkdirSync(join(root, 'exports'));
    mkdirSync(join(root, 'project'));
    writeFileSync(join(root, 'notes.txt'), 'notes');
    recorder = recordingApplications(root);
    desktop = startDesktop({
      env: recorder.env,
      scenario: {
        desktopTestPage: 'root',
        desktopTestActions: {
          calls: [
            { key: 'saveZh', command: 'choose_task_file_destination', args: { name: 'report.pdf' }, locale: 'zh-CN' },
            { key: 'saveEn', command: 'choose_task_file_destination', args: { name: 'report.pdf' }, locale: 'en' },
            { key: 'folderEn', command: 'choose_project_directory', args: {} },
            { key: 'folderZh', command: 'choose_project_directory', args: {}, locale: 'zh-CN' },
            { key: 'chooser', command: 'open_task_file_with', args: { path: join(root, 'notes.txt'), application: 'choose' } },
            { key: 'open', command: 'open_task_file', args: { path: join(root, 'notes.txt') } },
          ],
        },
      },
    });
  });

  after(async () => {
    await desktop?.stop();
    if (root) rmSync(root, { recursive: true, force: true });
  });

  test('the save picker shows its title; a typed name answers its path', async () => {
    await waitForReport(desktop, 'bridge');
    const title = `^${escapeRegExp(saveTitle.zh)}$`;
    assert.equal(windowTitle(await waitForWindow(title, 60000)), saveTitle.zh);
    await wait(500);
    const chosen = join(root, 'exports', 'saved.pdf');
    await sendKeys(title, ['ctrl+a'], chosen, ['Return']);
    assert.deepEqual(await waitForCall(desktop, 'saveZh'), { value: chosen });
    assert.equal(existsSync(chosen), false, 'the command writes nothing');
  });

  test('in English the save picker is titled in English, and Escape answers null', async () => {
    const title = `^${escapeRegExp(saveTitle.en)}$`;
    assert.equal(windowTitle(await waitForWindow(title)), saveTitle.en);
    await wait(500);
    await sendKeys(title, ['Escape']);
    assert.deepEqual(await waitForCall(desktop, 'saveEn'), { value: null });
  });

  test('the folder picker answers a typed folder, and Escape answers null', async () => {
    const english = `^${escapeRegExp(folderTitle.en)}$`;
    assert.equal(windowTitle(await waitForWindow(english)), folderTitle.en);
    await wait(500);
    await sendKeys(english, ['Escape']);
    assert.deepEqual(await waitForCall(desktop, 'folderEn'), { value: null });

    const chinese = `^${escapeRegExp(folderTitle.zh)}$`;
    assert.equal(windowTitle(await waitForWindow(chinese)), folderTitle.zh);
    await wait(500);
    const folder = join(root, 'project');
    // Out of "Recent" (where nothing can be chosen) into a folder, then the typed location.
    await sendKeys(chinese, ['alt+Home'], ['ctrl+l'], folder, ['Return']);
    assert.deepEqual(await waitForCall(desktop, 'folderZh'), { value: folder });
  });

  test('the application chooser appears and Escape answers null', async () => {
    // The chooser is the one visible window besides the main window and the pickers before it.
    const chooser = (title) => title !== '' && !['Tarnwey', saveTitle.zh, saveTitle.en, folderTitle.zh, folderTitle.en].includes(title);
    await waitForWindow(chooser);
    await wait(500);
    const file = screenshot('desktop-app-chooser.png');
    assert.ok(statSync(file).size > 0);
    await sendKeys(chooser, ['Escape']);
    assert.deepEqual(await waitForCall(desktop, 'chooser'), { value: null });
  });

  test('open_task_file hands the file to the default application of its type', async () => {
    assert.deepEqual(await waitForCall(desktop, 'open'), { value: null });
    // GIO hands a local file to an application as its path.
    const file = join(root, 'notes.txt');
    for (let i = 0; i < 100 && !existsSync(recorder.received); i += 1) await wait(100);
    await wait(200);
    assert.equal(readFileSync(recorder.received, 'utf8'), `${file}\n`);
    const report = await waitForReport(desktop);
    assert.equal(report.phase, 'done', report.failure);
  });
});
