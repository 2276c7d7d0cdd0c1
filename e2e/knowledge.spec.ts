// The knowledge library, its dialogs and the resource directory, through the real page against
// the stand-in service.
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const owner = { id: 'owner-e2e', name: 'Owner', username: 'owner', password: 'owner-password-1', owner: true };
const BRAIN = { id: 'bbbbbbbb-1111-4222-8333-444444444444', name: 'Research Brain' };
const remoteEntries = Array.from({ length: 23 }, (_, index) => ({
  kind: 'memory', name: `Remote note ${index + 1}`, description: 'shared by the build server', category: 'Ops', body: `Body ${index + 1}`,
}));
const knowledge = {
  brains: [{ id: BRAIN.id, name: BRAIN.name, nodes: [{ nodeID: 'B'.repeat(32), nodeName: 'Build server', entries: remoteEntries }] }],
};
const MARK = { 'X-Tarnwey-Request': '1' };

async function openView(page: Page, entry: '技能与记忆' | '执行与文件夹') {
  await page.goto('/');
  await page.getByRole('button', { name: '更多', exact: true }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  await page.getByRole('navigation', { name: '设备设置分类' }).getByRole('button', { name: entry }).click();
}

async function openLibrary(page: Page) {
  await openView(page, '技能与记忆');
  return page.getByRole('region', { name: '技能与记忆' });
}

test.describe('the knowledge library', () => {
  test.use({ scenario: { seed: 'empty', users: [owner], knowledge } });
  // Each test walks through several dialogs, and the machine running them is shared.
  test.describe.configure({ timeout: 60_000 });

  test('a Skill folder is added, then read without running anything', async ({ page }) => {
    const folder = mkdtempSync(join(tmpdir(), 'tarnwey-e2e-skill-'));
    try {
      writeFileSync(join(folder, 'SKILL.md'), '---\nname: Deploy the site\ndescription: Ships the web site\n---\n\n# Deploy\n\nRun the checks first.\n');
      mkdirSync(join(folder, 'scripts'));
      writeFileSync(join(folder, 'scripts', 'deploy.sh'), '#!/bin/sh\nexit 1\n');
      const library = await openLibrary(page);
      await library.getByRole('button', { name: '添加 Skill' }).click();
      const dialog = page.getByRole('dialog', { name: '添加 Skill' });
      await expect(dialog.getByRole('button', { name: '选择文件夹' })).toHaveCount(0);
      await dialog.getByRole('textbox', { name: /^Skill 文件夹/ }).fill(folder);
      await dialog.getByRole('button', { name: '添加' }).click();
      await expect(library.getByRole('status').filter({ hasText: 'Skill 已添加，当前仅本机可见。' })).toBeVisible();

      await library.getByRole('button', { name: 'Deploy the site' }).click();
      const reader = page.getByRole('dialog', { name: 'Deploy the site' });
      await expect(reader).toContainText('仅查看 Skill 文本与附带文件清单，不执行其中任何脚本。');
      await expect(reader).toContainText('Run the checks first.');
      await expect(reader.locator('li').filter({ hasText: 'scripts/deploy.sh' })).toBeVisible();
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('a memory is created and edited, and its history shows both revisions', async ({ page }) => {
    const library = await openLibrary(page);
    await library.getByRole('button', { name: '新建记忆' }).click();
    let editor = page.getByRole('dialog', { name: '新建记忆' });
    await editor.getByRole('textbox', { name: /^名称/ }).fill('Release rules');
    await editor.getByRole('textbox', { name: /^分类路径/ }).fill('项目/web/决定');
    await editor.getByRole('textbox', { name: /^记忆正文/ }).fill('Tag after the tests pass.');
    await editor.getByRole('button', { name: '保存' }).click();
    await expect(library.getByText('记忆已保存。')).toBeVisible();

    await library.getByRole('button', { name: '编辑记忆' }).click();
    editor = page.getByRole('dialog', { name: '编辑记忆' });
    await expect(editor.getByRole('textbox', { name: /^记忆正文/ })).toHaveValue('Tag after the tests pass.');
    await editor.getByRole('textbox', { name: /^记忆正文/ }).fill('Tag only after every test passes.');
    await editor.getByRole('button', { name: '保存' }).click();
    await expect(editor).toHaveCount(0);

    await library.getByRole('button', { name: '历史版本' }).click();
    const history = page.getByRole('dialog', { name: '历史版本' });
    await expect(history.locator('details')).toHaveCount(2);
    await expect(history.locator('details').first()).toContainText('Tag only after every test passes.');
    await expect(history.locator('details').nth(1)).toContainText('Tag after the tests pass.');
  });

  test('an edit over a revision changed behind it is refused and keeps the input', async ({ page, context }) => {
    const created = await context.request.post('/api/knowledge/memory', {
      headers: MARK,
      data: { name: 'Notes', description: '', category: 'Wiki', body: 'one', projectID: null },
    });
    const entry = await created.json();
    const library = await openLibrary(page);
    await library.getByRole('button', { name: '编辑记忆' }).click();
    const editor = page.getByRole('dialog', { name: '编辑记忆' });
    await expect(editor.getByRole('textbox', { name: /^记忆正文/ })).toHaveValue('one');
    const behind = await context.request.post('/api/knowledge/memory', {
      headers: MARK,
      data: { id: entry.id, expectedRevision: entry.revision, name: 'Notes', description: '', category: 'Wiki', body: 'two', projectID: null },
    });
    expect(behind.ok()).toBe(true);
    await editor.getByRole('textbox', { name: /^记忆正文/ }).fill('mine');
    await editor.getByRole('button', { name: '保存' }).click();
    await expect(editor.getByRole('alert')).toHaveText('内容已更新，请重新打开并核对后再操作。运行中的任务保留原版本。');
    await expect(editor.getByRole('textbox', { name: /^记忆正文/ })).toHaveValue('mine');
  });

  test('an entry, then a category, is shared with a Brain', async ({ page, context }) => {
    for (const name of ['First', 'Second']) {
      await context.request.post('/api/knowledge/memory', {
        headers: MARK,
        data: { name, description: '', category: 'Team/Ops', body: name, projectID: null },
      });
    }
    const library = await openLibrary(page);
    const first = library.locator('article').filter({ hasText: 'First' });
    await first.getByRole('button', { name: '管理分享' }).click();
    let share = page.getByRole('dialog', { name: '管理分享' });
    await share.getByRole('checkbox', { name: new RegExp(BRAIN.name) }).check();
    await expect(share).toContainText('目标：分享给 1 个 Brain');
    await share.getByRole('button', { name: '确认保存分享范围' }).click();
    await expect(library.getByText('分享范围已更新。')).toBeVisible();
    await expect(first).toContainText(BRAIN.name);

    await library.getByRole('tree', { name: '分类层级' }).getByRole('button', { name: /^Team/ }).click();
    await library.getByRole('button', { name: '分享此分类中的条目（2）' }).click();
    share = page.getByRole('dialog', { name: '管理分享' });
    await expect(share.getByRole('checkbox', { name: new RegExp(BRAIN.name) })).not.toBeChecked();
    await share.getByRole('checkbox', { name: new RegExp(BRAIN.name) }).check();
    await share.getByRole('button', { name: '确认保存分享范围' }).click();
    await expect(library.getByText('分享范围已更新。')).toBeVisible();
    await expect(library.locator('article').filter({ hasText: BRAIN.name })).toHaveCount(2);
  });

  test('a Brain search pages with "加载更多"', async ({ page }) => {
    const library = await openLibrary(page);
    await library.getByRole('combobox', { name: '知识库来源' }).selectOption(BRAIN.id);
    await expect(library.getByRole('button', { name: /^Remote note \d+$/ })).toHaveCount(20);
    await library.getByRole('button', { name: '加载更多' }).click();
    await expect(library.getByRole('button', { name: /^Remote note \d+$/ })).toHaveCount(23);
    await expect(library.getByRole('button', { name: '加载更多' })).toHaveCount(0);
    await library.getByRole('searchbox', { name: '搜索技能与记忆' }).fill('note 2');
    await expect(library.getByRole('button', { name: /^Remote note \d+$/ })).toHaveText(['Remote note 2', 'Remote note 20', 'Remote note 21', 'Remote note 22', 'Remote note 23']);
  });

  test('instructions are edited', async ({ page }) => {
    const library = await openLibrary(page);
    await library.getByRole('tab', { name: '本机与目录说明' }).click();
    await library.getByRole('button', { name: '编辑说明' }).first().click();
    let dialog = page.getByRole('dialog', { name: '编辑说明' });
    await dialog.getByRole('textbox', { name: '说明内容' }).fill('Answer in English.');
    await dialog.getByRole('button', { name: '保存' }).click();
    await expect(library.getByText('说明已保存，后续任务开始时生效。')).toBeVisible();
    await library.getByRole('button', { name: '编辑说明' }).first().click();
    dialog = page.getByRole('dialog', { name: '编辑说明' });
    await expect(dialog.getByRole('textbox', { name: '说明内容' })).toHaveValue('Answer in English.');
    await expect(dialog).toContainText('AGENTS.md');
  });
});

test.describe('the resource directory', () => {
  test.use({ scenario: { users: [owner], resourceStatuses: { 构建服务器: 'timeout' } } });

  test('"更新目录" rebuilds it from the machines', async ({ page }) => {
    await openView(page, '执行与文件夹');
    const section = page.getByRole('region', { name: '资源目录' });
    await expect(section.getByRole('article')).toHaveCount(1);
    await section.getByRole('button', { name: '更新目录' }).click();
    await expect(section.getByRole('article')).toHaveCount(3);
    await expect(section.getByRole('article').nth(1)).toContainText('查询超时');
    await expect(section.getByRole('article').nth(2)).toContainText('离线 · 保留上次目录');
    await expect(section.getByRole('article').first()).toContainText('目录已更新');
  });
});
