// The writing tools against the stand-in: the quick-access palette, slash commands and knowledge
// mentions, the template library with an edit from another page, the find bar, quoting into the
// composer, the export download, and the edit of a queued message.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { chooseFromPalette } from './fixtures/palette';
import { openConversation } from './fixtures/conversations';

const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const at = '2025-06-01T08:00:00.000Z';
const mark = { 'X-Tarnwey-Request': '1' };

function task(id: string, title: string, messages: { role: string; text: string }[], overrides: Record<string, unknown> = {}) {
  return {
    id, title, description: title, criteria: '', state: 'review', version: 1, sessionID: 'ses_e2e', runAfter: 1,
    messages: messages.map((message, index) => ({ id: `${id}-${index}`, role: message.role, text: message.text, requestID: '', inputFiles: [], truncated: false })),
    approvals: [], questions: [], creatorID: ann.id, assigneeID: ann.id, approverID: ann.id, approvalMode: 'ask', model: null,
    reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null, createdAt: at, updatedAt: at,
    ...overrides,
  };
}

const RELEASE = '00000000-0000-4000-8000-00000000e201';
const NOTES = '00000000-0000-4000-8000-00000000e202';
const records = {
  tasks: [
    task(RELEASE, 'Release checklist', [
      { role: 'user', text: 'Release checklist' },
      { role: 'assistant', text: 'Step one: freeze the branch. Then freeze the tags and freeze the docs.' },
    ]),
    task(NOTES, 'Meeting notes', [
      { role: 'user', text: 'Meeting notes' },
      { role: 'assistant', text: 'Notes are ready.' },
    ]),
  ],
};

test.describe.configure({ timeout: 90_000 });
const memory = { kind: 'memory', name: 'Release rules', description: 'How releases are cut', category: 'Ops', body: 'Cut from main.' };
test.use({ scenario: { seed: 'empty', users: [ann], records, knowledge: { entries: [memory] } } });

const composer = (page: Page) => page.getByRole('textbox', { name: '会话消息' });

/** Chooses a palette entry by typing its name; the workspace must be drawn before Ctrl+K. */
async function choose(page: Page, query: string) {
  await expect(composer(page)).toBeVisible();
  await chooseFromPalette(page, query);
}

test('Ctrl+K finds a conversation, Enter opens it and Escape gives the focus back', async ({ page }) => {
  await page.goto('/');
  await composer(page).focus();
  await page.keyboard.press('Control+k');
  const palette = page.getByRole('dialog', { name: '快速访问' });
  await expect(palette).toBeVisible();
  await page.keyboard.type('meeting');
  await expect(palette.getByRole('option')).toHaveCount(1);
  await page.keyboard.press('Enter');
  await expect(palette).toBeHidden();
  await expect(page.locator('h1, h2').filter({ hasText: 'Meeting notes' }).first()).toBeVisible();

  await composer(page).focus();
  await page.keyboard.press('Control+k');
  await expect(palette).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(palette).toBeHidden();
  await expect(composer(page)).toBeFocused();
});

test('"/review" inserts its text and "#" adds a memory to the draft', async ({ page }) => {
  await page.goto('/');
  await composer(page).click();
  await page.keyboard.type('/review');
  await expect(page.getByRole('dialog', { name: '快捷指令' })).toBeVisible();
  await page.keyboard.press('Enter');
  await expect(composer(page)).toHaveValue(/^请审查当前改动/);

  await composer(page).fill('');
  await page.keyboard.type('see #');
  const knowledge = page.getByRole('dialog', { name: '引用记忆与 Skill' });
  await expect(knowledge).toBeVisible();
  await knowledge.getByRole('button', { name: '记忆' }).click();
  const first = knowledge.getByRole('option').first();
  await expect(first).toBeVisible();
  await expect(first.locator('strong')).toHaveText('Release rules');
  await first.click();
  await expect(page.locator('.composer-context-chip.is-memory')).toContainText('Release rules');
  await expect(composer(page)).toHaveValue('see ');
});

test('Ctrl+F and F3 step through the matches of the conversation', async ({ page }) => {
  await page.goto('/');
  await openConversation(page, 'Release checklist');
  await page.keyboard.press('Control+f');
  const find = page.getByRole('search', { name: '在当前会话中查找' });
  const box = find.getByRole('searchbox', { name: '在当前会话中查找' });
  await expect(box).toBeFocused();
  await box.fill('freeze');
  const count = find.locator('.conversation-find-count');
  // The first match is the active one as soon as the query finds it: marked, in view, and the
  // typing stays in the box.
  await expect(count).toHaveText('1 / 1 个匹配片段');
  await expect(find.locator('.conversation-find-preview')).toContainText('freeze the branch');
  await expect(page.locator('#conversation-transcript .search-current')).toBeInViewport();
  await expect(box).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(count).toHaveText('1 / 1 个匹配片段');
  await page.keyboard.press('F3');
  await expect(count).toHaveText('1 / 1 个匹配片段');
  await box.fill('checklist');
  await expect(count).toHaveText('1 / 2 个匹配片段');
  await page.keyboard.press('F3');
  await expect(count).toHaveText('2 / 2 个匹配片段');
  await page.keyboard.press('F3');
  await expect(count).toHaveText('1 / 2 个匹配片段');
  await page.keyboard.press('Escape');
  await expect(find).toBeHidden();
});

test('a quoted answer becomes the composer quote card', async ({ page }) => {
  await page.goto('/');
  await page.locator('.conversation-row').filter({ hasText: 'Release checklist' }).click();
  await page.locator('.message-actions.assistant').getByRole('button', { name: '引用这条消息' }).click();
  const card = page.locator('.composer-area').getByRole('complementary', { name: '待发送的引用' });
  await expect(card).toContainText('freeze the branch');
  await expect(card).toContainText('引用 Tarnwey');
  await card.getByRole('button', { name: '移除引用' }).click();
  await expect(card).toBeHidden();
});

test('the export downloads a Markdown file under its computed name', async ({ page }) => {
  await page.goto('/');
  await openConversation(page, 'Release checklist');
  await choose(page, '导出会话');
  const dialog = page.getByRole('dialog', { name: '导出会话' });
  // The date is the one of the moment the dialog opened.
  const shown = dialog.locator('.conversation-export-file');
  await expect(shown).toHaveText(/^tarnwey-Release checklist-\d{4}-\d{2}-\d{2}\.md$/);
  const download = page.waitForEvent('download');
  await dialog.getByRole('button', { name: '下载导出文件' }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe(await shown.textContent());
  await expect(dialog.getByRole('status')).toHaveText('已发起下载，请检查下载位置。');
});

test('a template is created and inserted; an edit after another page saved it shows the latest copy', async ({ page, context }) => {
  await page.goto('/');
  await choose(page, '提示词模板');
  const library = page.getByRole('dialog', { name: '提示词模板' });
  await library.getByRole('button', { name: '新建模板' }).click();
  const editor = page.getByRole('dialog', { name: '新建模板' });
  await editor.getByLabel('模板名称').fill('Weekly report');
  await editor.getByLabel('模板正文').fill('Summarise this week.');
  await editor.getByRole('button', { name: '保存' }).click();
  await expect(editor).toBeHidden();
  await library.getByRole('button', { name: '插入草稿' }).click();
  await expect(library).toBeHidden();
  await expect(composer(page)).toHaveValue('Summarise this week.');

  // Another page saves the same template first.
  const other = await context.newPage();
  await other.goto('/');
  const list = await other.request.get('/api/prompt-templates', { headers: mark });
  const [saved] = (await list.json()).templates;
  const changed = await other.request.post(`/api/prompt-templates/${saved.id}`, { headers: mark, data: { revision: saved.revision, title: 'Weekly report', text: 'Summarise from the other page.' } });
  expect(changed.ok()).toBe(true);

  await choose(page, '提示词模板');
  // The editor opens on the copy the library loaded; another save meanwhile makes its save conflict.
  await library.getByRole('button', { name: '编辑模板：Weekly report' }).click();
  const edit = page.getByRole('dialog', { name: '编辑模板' });
  await other.request.post(`/api/prompt-templates/${saved.id}`, {
    headers: mark,
    data: { revision: (await changed.json()).revision, title: 'Weekly report', text: 'A third version.' },
  });
  await edit.getByLabel('模板正文').fill('My own version.');
  await edit.getByRole('button', { name: '保存' }).click();
  await expect(edit.getByRole('alert')).toContainText('模板已在其他窗口修改');
  await expect(edit.locator('.prompt-template-conflict pre')).toHaveText('A third version.');
  await expect(edit.getByLabel('模板正文')).toHaveValue('My own version.');
});
