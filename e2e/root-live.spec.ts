// Live events against the stand-in service: the stream recovers from a 5xx by itself, and a
// streamed message grows in place.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { ann, taskRecord } from './fixtures/records';

const mark = { 'X-Tarnwey-Request': '1' };
const runningTask = taskRecord('6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e10', 'Write the release notes', { state: 'running' });

test.use({ signedIn: false, scenario: { seed: 'empty', users: [ann], records: { tasks: [runningTask] }, testControl: true } });

async function signIn(page: Page) {
  await page.goto('/');
  await page.locator('form input[name="username"]').fill(ann.username);
  await page.locator('form input[name="password"]').fill(ann.password);
  await page.getByRole('button', { name: /进入工作区/ }).click();
  await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
}

test('the stream comes back by itself after the service cut it with a 5xx', async ({ page }) => {
  await signIn(page);
  await page.request.post('/api/test/stream-failure', { headers: mark, data: { status: 503, count: 2 } });
  await expect(page.getByTestId('live-connection')).toHaveText('正在重连');
  await expect(page.getByTestId('live-connection')).toHaveText('已连接', { timeout: 15_000 });
});

test('a task-stream event grows a message in place', async ({ page }) => {
  await signIn(page);
  await page.getByRole('button', { name: `${runningTask.title} · ` }).click();
  const message = (text: string) =>
    page.request.post('/api/test/task-message', { headers: mark, data: { taskID: runningTask.id, message: { id: 'msg-reply', text } } });

  await message('Draft');
  const reply = page.locator('[data-testid="live-message"][data-message-id="msg-reply"]');
  await expect(reply).toHaveText('Draft');
  await reply.evaluate((element) => element.setAttribute('data-seen', 'yes'));

  await message('Draft of the release notes');
  await expect(reply).toHaveText('Draft of the release notes');
  await expect(reply).toHaveAttribute('data-seen', 'yes');
  await expect(page.getByTestId('live-message')).toHaveCount(2);
});

test('About shows the browser preview and the engine version, and closes on Escape', async ({ page }) => {
  await signIn(page);
  await expect(page.locator('.sidebar-version')).toHaveText('浏览器预览');
  await page.getByRole('button', { name: '关于 Tarnwey' }).click();
  const about = page.getByRole('dialog', { name: '关于 Tarnwey' });
  await expect(about.locator('.about-tarnwey-versions')).toContainText('浏览器预览');
  await expect(about.locator('.about-tarnwey-versions')).toContainText('1.4.2');
  await expect(about.locator('.about-tarnwey-note')).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(about).toHaveCount(0);
});
