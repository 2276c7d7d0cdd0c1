// The workspace frame against the stand-in: the header's theme and the language dialog, the
// resizable sidebars with their stored widths, and the notes of a conversation's context.
import { randomUUID } from 'node:crypto';

import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';

const mark = { 'X-Tarnwey-Request': '1' };
const historyHandle = (page: Page) => page.getByRole('separator', { name: '调整历史会话栏宽度' });
const widthSaved = (page: Page) => page.waitForResponse((reply) => reply.url().endsWith('/api/ui/sidebar-widths') && reply.request().method() === 'POST');
const widthsRead = (page: Page) => page.waitForResponse((reply) => reply.url().endsWith('/api/ui/sidebar-widths') && reply.request().method() === 'GET');

async function dragBy(page: Page, distance: number) {
  const box = (await historyHandle(page).boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + distance / 2, y);
  await page.mouse.move(x + distance, y);
  await page.mouse.up();
}

test('the theme chosen in the header and the language chosen in its dialog survive a reload', async ({ page }) => {
  await page.goto('/');
  await page.locator('.conversation-header').getByRole('button', { name: '外观' }).click();
  await page.getByRole('menu', { name: '外观' }).getByText('深色').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');

  await page.getByRole('button', { name: '更多', exact: true }).click();
  await page.getByRole('menu', { name: '更多' }).getByText('界面语言').click();
  const dialog = page.getByRole('dialog', { name: '界面语言' });
  await dialog.getByRole('combobox').selectOption('en');
  await expect(page.locator('html')).toHaveAttribute('lang', 'en');
  // The dialog's own title follows the language.
  await expect(page.getByRole('dialog', { name: 'Interface language' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);

  await page.reload();
  await expect(page.locator('html')).toHaveAttribute('lang', 'en');
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  await expect(page.locator('.conversation-header').getByRole('button', { name: 'Appearance' })).toBeVisible();
});

// One reload each: the test's time limit also covers starting the service and the browser, which
// on a busy machine takes much of it.
test('a dragged width survives a reload', async ({ page }) => {
  await page.goto('/');
  const handle = historyHandle(page);
  await expect(handle).toHaveAttribute('aria-valuenow', '280');
  const saved = widthSaved(page);
  await dragBy(page, 60);
  expect((await saved).ok()).toBe(true);
  await expect(handle).toHaveAttribute('aria-valuenow', '340');

  await page.reload();
  await expect(handle).toHaveAttribute('aria-valuenow', '340');
});

test('a double click brings back the default width, and it survives a reload', async ({ page }) => {
  expect((await page.request.post('/api/ui/sidebar-widths', { headers: mark, data: { history: 340, network: null } })).ok()).toBe(true);
  await page.goto('/');
  const handle = historyHandle(page);
  await expect(handle).toHaveAttribute('aria-valuenow', '340');
  const reset = widthSaved(page);
  await handle.dblclick();
  expect(JSON.parse((await reset).request().postData()!)).toEqual({ history: null, network: null });
  await expect(handle).toHaveAttribute('aria-valuenow', '280');

  // The default is also what shows before the stored widths are read: wait for the read.
  const read = widthsRead(page);
  await page.reload();
  expect(await (await read).json()).toEqual({ history: null, network: null });
  await expect(handle).toHaveAttribute('aria-valuenow', '280');
});

test.describe('when the first width save fails', () => {
  test.use({ scenario: { faults: [{ method: 'POST', path: '/ui/sidebar-widths', status: 503, times: 1 }] } });

  test('"侧栏宽度暂未保存" shows until "重试" succeeds', async ({ page }) => {
    await page.goto('/');
    await expect(historyHandle(page)).toHaveAttribute('aria-valuenow', '280');
    await dragBy(page, 40);
    const failure = page.locator('.sidebar-width-failure');
    await expect(failure).toContainText('侧栏宽度暂未保存');
    await expect(historyHandle(page)).toHaveAttribute('aria-valuenow', '320');
    const retried = widthSaved(page);
    await failure.getByRole('button', { name: '重试' }).click();
    expect((await retried).ok()).toBe(true);
    await expect(failure).toHaveCount(0);
    await page.reload();
    await expect(historyHandle(page)).toHaveAttribute('aria-valuenow', '320');
  });
});

test('a note is added, corrected and withdrawn, and a stale version shows the service text', async ({ page }) => {
  const goal = 'Draft the quarterly report and list every open risk.';
  const created = await page.request.post('/api/workflows', {
    headers: mark,
    data: { title: 'Quarterly report', description: goal, criteria: '', projectID: null, model: null, approvalMode: 'ask', target: { mode: 'automatic' }, requestID: randomUUID() },
  });
  expect(created.ok()).toBe(true);
  const { id } = await created.json();
  await page.goto('/');
  await openConversation(page, 'Quarterly report');
  await page.getByRole('button', { name: '更多会话操作' }).click();
  await page.getByRole('menu', { name: '更多会话操作' }).getByText('会话上下文').click();
  const panel = page.getByRole('dialog', { name: '会话上下文' });
  const notes = panel.locator('.context-note');
  const editor = panel.getByRole('form', { name: '确认会话条目' });

  await panel.getByRole('button', { name: '添加确认条目' }).click();
  await editor.getByRole('textbox', { name: '条目内容' }).fill('Only list open risks');
  await editor.getByRole('button', { name: '确认并保存' }).click();
  await expect(notes).toHaveCount(1);
  await expect(notes.first()).toContainText('Only list open risks');
  await expect(notes.first()).toContainText('用户已确认');

  await notes.first().getByRole('button', { name: '修正条目' }).click();
  await editor.getByRole('textbox', { name: '条目内容' }).fill('List open risks with owners');
  await editor.getByRole('button', { name: '确认并保存' }).click();
  await expect(notes).toHaveCount(1);
  await expect(notes.first()).toContainText('List open risks with owners');

  await notes.first().getByRole('button', { name: '使条目失效' }).click();
  await expect(notes).toHaveCount(0);
  await expect(panel.getByText('尚无确认或推断条目。', { exact: false })).toBeVisible();

  // Someone else changes the context meanwhile: this panel's version is stale.
  const state = await (await page.request.get(`/api/workflows/${id}/context`, { headers: mark })).json();
  const elsewhere = await page.request.post(`/api/workflows/${id}/context/notes`, {
    headers: mark,
    data: { expectedVersion: state.version, kind: 'decision', text: 'Weekly cadence', source: { ...state.goal, quote: 'quarterly report' }, requestID: randomUUID() },
  });
  expect(elsewhere.ok()).toBe(true);
  await panel.getByRole('button', { name: '添加确认条目' }).click();
  await editor.getByRole('textbox', { name: '条目内容' }).fill('Too late');
  await editor.getByRole('button', { name: '确认并保存' }).click();
  await expect(panel.getByRole('alert')).toHaveText('上下文已变化，请刷新并核对后重试。');
  await panel.getByRole('button', { name: '刷新' }).click();
  await expect(notes).toHaveCount(1);
  await expect(notes.first()).toContainText('Weekly cadence');
});
