// The views the page loads on demand: each is drawn when opened (with the idle prefetch held back,
// so the view's own load is what draws it), and the prefetch starts only after the first rows.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

async function openSettings(page: Page) {
  await page.goto('/');
  await expect(page.locator('.conversation-row').first()).toBeVisible();
  await page.getByRole('button', { name: '更多' }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
}

const navigation = (page: Page) => page.getByRole('navigation', { name: '设备设置分类' });

// A settings page is drawn once its area holds more than its heading and no stand-in is left.
const pages = ['模型', '执行与文件夹', '设备连接', '连接诊断', '待办中心', '技能与记忆'];
const dialogs = ['键盘与输入', '关于 Tarnwey'];

test.describe('views loaded on demand', () => {
  test.beforeEach(async ({ page }) => {
    // The page's idle prefetch never comes, so each view below is loaded by being opened.
    await page.addInitScript(() => {
      window.requestIdleCallback = () => 0;
    });
  });

  test('each settings page and dialog is drawn when opened', async ({ page }) => {
    // Eight views opened one after another on a shared machine.
    test.slow();
    const loaded: string[] = [];
    page.on('response', (reply) => {
      if (/\/assets\/.*\.js$/.test(reply.url())) loaded.push(reply.url());
    });
    await openSettings(page);
    for (const entry of pages) {
      await navigation(page).getByRole('button', { name: entry, exact: true }).click();
      await expect(page.locator('.lazy-view-pending')).toHaveCount(0);
      await expect(page.locator('.settings-content').locator('button, input, select, li').first()).toBeVisible();
    }
    for (const entry of dialogs) {
      await navigation(page).getByRole('button', { name: entry, exact: true }).click();
      const dialog = page.getByRole('dialog');
      await expect(dialog).toBeVisible();
      await expect(dialog.getByRole('button').first()).toBeVisible();
      await page.keyboard.press('Escape');
      await expect(dialog).toHaveCount(0);
    }
    const firstLoad = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLLinkElement | HTMLScriptElement>('link[rel="modulepreload"], script[src]')].map((element) =>
        'href' in element ? element.href : element.src,
      ),
    );
    // The views came in modules of their own, after the first load.
    expect(loaded.filter((address) => !firstLoad.includes(address)).length).toBeGreaterThanOrEqual(pages.length);
  });
});

test('the idle prefetch fetches the views after the first rows are drawn', async ({ page }) => {
  const requested: { address: string; at: number }[] = [];
  page.on('request', (request) => {
    if (/\/assets\/.*\.js$/.test(request.url())) requested.push({ address: request.url(), at: Date.now() });
  });
  await page.goto('/');
  await expect(page.locator('.conversation-row').first()).toBeVisible();
  // The markdown renderer is fetched by the prefetch alone: nothing on the first screen draws it.
  await expect.poll(() => requested.some((entry) => /MarkdownMessage/.test(entry.address)), { timeout: 20_000 }).toBe(true);
  const painted = await page.evaluate(() => performance.timeOrigin + performance.getEntriesByName('tarnwey:rows-painted')[0]!.startTime);
  // The document as served (a lazy view's load adds preload hints of its own to the live one).
  const html = await (await page.request.get('/')).text();
  const firstLoad = [...html.matchAll(/(?:src|href)="([^"]+\.js)"/g)].map((match) => new URL(match[1]!, page.url()).href);
  const later = requested.filter((entry) => !firstLoad.includes(entry.address) && !entry.address.includes('worker'));
  expect(later.length).toBeGreaterThan(0);
  // A millisecond of slack: the two clocks are read in different processes.
  for (const entry of later) expect(entry.at).toBeGreaterThanOrEqual(Math.floor(painted) - 1);
});
