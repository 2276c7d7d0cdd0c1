// Switching the interface language redraws everything on screen: a finished workflow conversation
// with the inspector open, the settings pages and a notice shown before the switch. After a switch
// to English no Chinese text of the page's own may remain; Chinese found in the records the service
// sent is their content, not ours.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';

const mark = { 'X-Tarnwey-Request': '1' };
const pacing = { stepDelayMs: 200, streamChunkMs: 20, chunkCharacters: 16, remoteRunMs: 600 };

test.describe.configure({ timeout: 90_000 });
test.use({ scenario: { engine: { ...pacing, workflow: { plan: 'collaborative' } } } });

const CHINESE = /[\u3400-\u9fff\uf900-\ufaff]+/g;

/** Every string value of the service's records, where Chinese content may stand. */
async function serviceStrings(page: Page): Promise<string[]> {
  const found: string[] = [];
  const walk = (value: unknown, depth: number): void => {
    if (depth > 40) return;
    if (typeof value === 'string') found.push(value);
    else if (Array.isArray(value)) for (const each of value) walk(each, depth + 1);
    else if (value && typeof value === 'object') for (const each of Object.values(value)) walk(each, depth + 1);
  };
  for (const path of ['/api/bootstrap', '/api/network'])
    walk(await (await page.request.get(path, { headers: mark })).json(), 0);
  return found;
}

/** Chinese runs on screen, in text and in the names and tips that assistive technology reads. */
async function chineseOnScreen(page: Page): Promise<string[]> {
  const shown = await page.evaluate(() => {
    const texts = [document.body.innerText];
    for (const element of document.body.querySelectorAll('*'))
      for (const name of ['aria-label', 'title', 'placeholder', 'alt', 'aria-description'])
        if (element.getAttribute(name)) texts.push(element.getAttribute(name)!);
    return texts;
  });
  const content = await serviceStrings(page);
  const runs = new Set(shown.flatMap((text) => text.match(CHINESE) ?? []));
  runs.delete('简体中文'); // the language's own name in the selector
  return [...runs].filter((run) => !content.some((text) => text.includes(run)));
}

async function switchToEnglish(page: Page, menu: string) {
  await page.getByRole('button', { name: menu, exact: true }).click();
  await page.getByRole('menu', { name: menu }).getByText('界面语言').click();
  await page.getByRole('dialog', { name: '界面语言' }).getByRole('combobox').selectOption('en');
  await expect(page.getByRole('dialog', { name: 'Interface language' })).toBeVisible();
}

test('a finished workflow conversation with the inspector open shows no Chinese of the page after a switch to English', async ({ page }) => {
  await page.goto('/');
  await page.getByRole('textbox', { name: '会话消息' }).fill('Prepare the quarterly data');
  await page.getByRole('button', { name: '发送消息' }).click();
  const line = page.locator('.workflow-conversation[data-round-current="true"] .conversation-activity');
  await expect(line).toHaveAttribute('data-phase', 'quiet', { timeout: 30_000 });
  await page.keyboard.press('Control+j');
  await expect(page.getByRole('complementary', { name: '工作台检视' })).toBeVisible();
  expect(await chineseOnScreen(page)).not.toEqual([]);

  await switchToEnglish(page, '更多');
  await expect(page.getByRole('complementary', { name: 'Workbench inspector' })).toBeVisible();
  expect(await chineseOnScreen(page)).toEqual([]);
});

test('the devices and diagnostics pages show no Chinese of the page after a switch to English', async ({ page }) => {
  for (const view of ['设备连接', '连接诊断']) {
    await page.goto('/');
    await page.getByRole('button', { name: '更多', exact: true }).click();
    await page.getByRole('menu', { name: '更多' }).getByText('连接诊断').click();
    if (view === '设备连接') await page.getByRole('navigation', { name: '设备设置分类' }).getByRole('button', { name: view }).click();
    await expect(page.getByRole('heading', { name: view }).first()).toBeVisible();
    await switchToEnglish(page, '更多');
    expect(await chineseOnScreen(page)).toEqual([]);
    await page.evaluate(() => localStorage.setItem('tarnwey.ui.language', 'zh-CN'));
  }
});

test('a notice shown before a switch to English is drawn in English', async ({ page }) => {
  const title = '整理 0.1.35 的发布说明';
  await page.goto('/');
  await openConversation(page, title);
  await page.getByRole('button', { name: `会话操作：${title}` }).click();
  await page.getByRole('menuitem', { name: /^移入回收站/ }).click();
  await page.getByRole('dialog', { name: '移入回收站' }).getByRole('button', { name: '移入回收站' }).click();
  const notice = page.locator('.workspace-notice');
  await expect(notice).toHaveText('会话已移入回收站。');
  await switchToEnglish(page, '更多');
  await expect(notice).toHaveText('The conversation was moved to the recycle bin.');
});
