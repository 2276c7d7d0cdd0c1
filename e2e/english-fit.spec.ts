// English labels are longer than the Chinese ones: at the window's opening width with the inspector
// open, what fits in Chinese fits in English too: the conversation's title in the header and the
// count of the knowledge card in one piece.
import type { Locator, Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';

async function open(page: Page, language: string) {
  await page.addInitScript((chosen) => localStorage.setItem('tarnwey.ui.language', chosen), language);
  await page.setViewportSize({ width: 1280, height: 840 });
  await page.goto('/');
  // On a busy machine the event stream takes a while to open; the inspector waits for it.
  await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true', { timeout: 20_000 });
}

/** How a text is drawn: the lines it takes and whether its box cuts it. */
const drawn = (text: Locator) =>
  text.evaluate((element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    const lines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
    return { lines, cut: element.scrollWidth > element.clientWidth };
  });

test.describe.configure({ timeout: 60_000 });

for (const language of ['zh-CN', 'en']) {
  test(`with the inspector open at 1,280 px the title and the knowledge count are whole (${language})`, async ({ page }) => {
    await open(page, language);
    await openConversation(page, '整理 Q3 客户反馈并生成分析表');
    await page.locator('.rail-toggle').click();
    const count = page.locator('.inspector-knowledge-section .inspector-count');
    await expect(count).toBeVisible();
    expect(await drawn(page.locator('.workspace-header .title-button'))).toEqual({ lines: 1, cut: false });
    expect(await drawn(count)).toEqual({ lines: 1, cut: false });
  });
}
