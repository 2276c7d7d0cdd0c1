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
    const loaded: string[] = [];
    page.on('response', (reply) => {
      if (/\/assets\/.*\.js$/.test(reply.url())) loaded.push(reply.url());
    });
    await openSettings(page);
    for (const entry of pages) {
      await navigation(page).getByRole('button', { name: entry }).click();
      await expect(page.locator('.lazy-view-pending')).toHaveCount(0);
      await expect(page.locator('.settings-content').locator('button, input, select, li').first()).toBeVisible();
    }
    for (const entry of dialogs) {
      await navigation(page).getByRole('button', { name: entry }).click();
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
  // The page's resource buffer fills with its polling; an observer sees every fetch.
  await page.addInitScript(() => {
    const seen: PerformanceEntry[] = [];
    (window as unknown as { __scripts: PerformanceEntry[] }).__scripts = seen;
    new PerformanceObserver((list) => seen.push(...list.getEntries().filter((entry) => /\/assets\/.*\.js$/.test(entry.name)))).observe({
      type: 'resource',
      buffered: true,
    });
  });
  await page.goto('/');
  await expect(page.locator('.conversation-row').first()).toBeVisible();
  const timing = await page.waitForFunction(
    () => {
      const mark = performance.getEntriesByName('tarnwey:rows-painted')[0];
      const firstLoad = new Set(
        [...document.querySelectorAll<HTMLLinkElement | HTMLScriptElement>('link[rel="modulepreload"], script[src]')].map((element) =>
          'href' in element ? element.href : element.src,
        ),
      );
      const seen = (window as unknown as { __scripts: PerformanceEntry[] }).__scripts;
      const later = seen.filter((entry) => !firstLoad.has(entry.name));
      // Wait for the markdown renderer among them: it is fetched by the prefetch alone.
      if (!mark || !later.some((entry) => /MarkdownMessage/.test(entry.name))) return null;
      return { mark: mark.startTime, starts: later.map((entry) => entry.startTime) };
    },
    undefined,
    { timeout: 15_000 },
  );
  const { mark, starts } = (await timing.jsonValue())!;
  expect(starts.length).toBeGreaterThan(10);
  for (const start of starts) expect(start).toBeGreaterThanOrEqual(mark);
});
