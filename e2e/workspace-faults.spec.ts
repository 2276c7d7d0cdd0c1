// The main road's faults against the stand-in: drafts typed in two tabs, and calls that answer late
// or never (injected by the scenario's delays), which must not hold the page.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';

const mark = { 'X-Tarnwey-Request': '1' };
const composer = (page: Page) => page.getByRole('textbox', { name: '会话消息' });
const mirrored = (page: Page) => page.waitForResponse((reply) => reply.url().endsWith('/api/ui/drafts') && reply.ok());

test('typing in one tab, then in another, then reloading the first keeps both drafts', async ({ context }) => {
  const first = await context.newPage();
  const second = await context.newPage();
  await first.goto('/');
  await second.goto('/');
  await expect(first.locator('.conversation-row').first()).toBeVisible();

  const firstSaved = mirrored(first);
  await composer(first).fill('Typed in the first tab');
  await firstSaved;
  await openConversation(second);
  const secondSaved = mirrored(second);
  await composer(second).fill('Typed in the second tab');
  await secondSaved;

  await first.reload();
  await expect(composer(first)).toHaveValue('Typed in the first tab');
  await first.locator('.conversation-row').first().click();
  await expect(composer(first)).toHaveValue('Typed in the second tab');
});

test.describe('with calls that never answer', () => {
  test.use({ scenario: { testControl: true } });

  // Opens the first conversation, makes the given call hang once, and renames the conversation.
  async function renameWhileHanging(page: Page, call: { method: string; path: string }, title: string) {
    await page.goto('/');
    await openConversation(page);
    await page.request.post('/api/test/delays', { headers: mark, data: { ...call, delayMs: null, times: 1 } });
    const heading = page.getByRole('heading', { level: 1 });
    await heading.locator('.title-button').click();
    const editor = page.getByRole('textbox', { name: '会话名称' });
    await editor.fill(title);
    await editor.press('Enter');
    return { heading, editor };
  }

  test('a hung write is given up after 15 seconds and the page takes writes again', async ({ page }) => {
    test.setTimeout(60_000);
    const { heading, editor } = await renameWhileHanging(page, { method: 'POST', path: '/ui/conversation' }, 'Never confirmed');
    await expect(composer(page)).toBeDisabled();
    await expect(page.getByRole('alert')).toContainText('请求超时，结果尚未确认', { timeout: 20_000 });
    await expect(composer(page)).toBeEnabled();

    // The gate is open again: the next rename goes through.
    await heading.locator('.title-button').click();
    await editor.fill('Renamed after all');
    const saved = page.waitForResponse((reply) => reply.url().endsWith('/api/ui/conversation') && reply.ok());
    await editor.press('Enter');
    await saved;
    await expect(heading.locator('.title-button')).toHaveText('Renamed after all');
  });

  test('a refresh that never settles after a write counts as failed and releases the page', async ({ page }) => {
    test.setTimeout(60_000);
    await renameWhileHanging(page, { method: 'GET', path: '/bootstrap' }, 'Saved, list stale');
    await expect(page.getByRole('alert')).toContainText('会话列表暂时无法更新，正在等待状态恢复。', { timeout: 20_000 });
    await expect(composer(page)).toBeEnabled();
  });
});
