// The start page against the stand-in: device cards choose where the next request runs (by click
// or by dropping files), a registered folder becomes the composer's project, and the quick start
// opens the model connections for a first model and stays dismissed.
import type { Locator, Page } from '@playwright/test';

import { expect, signInAsDesktop, test } from './fixtures';

const strip = (page: Page) => page.getByRole('group', { name: '选择执行 Node' });
const card = (page: Page, name: string) => strip(page).getByRole('button', { name: new RegExp(`^${name}`) });
const badge = (target: Locator) => target.locator('.mission-node-badge');

test('a peer card steps from preferred to locked and back to automatic', async ({ page }) => {
  await page.goto('/');
  const peer = card(page, '构建服务器');
  await peer.click();
  await expect(badge(peer)).toHaveText('首选');
  await peer.click();
  await expect(badge(peer)).toHaveText('锁定');
  await expect(peer).toHaveClass(/is-locked/);
  await peer.click();
  await expect(badge(peer)).toHaveCount(0);
  await expect(card(page, '自动调度')).toHaveAttribute('aria-pressed', 'true');
});

test('files dropped on this device lock the route there and join the draft', async ({ page }) => {
  await page.goto('/');
  const here = card(page, '本机工作站');
  await expect(badge(here)).toHaveText('本机');
  await here.evaluate((element) => {
    const data = new DataTransfer();
    data.items.add(new File(['the plan'], 'plan.txt', { type: 'text/plain' }));
    for (const type of ['dragenter', 'dragover', 'drop']) element.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
  });
  await expect(badge(here)).toHaveText('锁定');
  const chosen = page.getByRole('list', { name: '已选文件' });
  await expect(chosen.getByText('已备妥')).toBeVisible();
  await expect(chosen).toContainText('plan.txt');

  const localID = await here.getAttribute('data-node-id');
  await page.getByRole('textbox', { name: '会话消息' }).fill('Read the plan');
  const created = page.waitForRequest((request) => request.method() === 'POST' && new URL(request.url()).pathname === '/api/workflows');
  await page.getByRole('button', { name: '发送消息' }).click();
  expect((await created).postDataJSON()).toMatchObject({ target: { mode: 'locked', nodeID: localID } });
});

test('a registered folder becomes the composer project', async ({ page }) => {
  await page.goto('/');
  await page.getByRole('button', { name: '添加文件夹…' }).click();
  const dialog = page.getByRole('dialog', { name: '选择工作文件夹' });
  await dialog.getByLabel('文件夹路径').fill('/home/mei/clients/beta/');
  await dialog.getByRole('checkbox').check();
  const registered = page.waitForResponse((reply) => new URL(reply.url()).pathname === '/api/projects' && reply.ok());
  await dialog.getByRole('button', { name: '使用此文件夹' }).click();
  const { id } = (await (await registered).json()) as { id: string };
  await expect(dialog).toBeHidden();
  const folder = page.getByRole('button', { name: /^beta/ });
  await expect(folder).toHaveAttribute('aria-pressed', 'true');
  await expect(folder).toContainText('…/clients/beta');

  await page.getByRole('textbox', { name: '会话消息' }).fill('Tidy the folder');
  const created = page.waitForRequest((request) => request.method() === 'POST' && new URL(request.url()).pathname === '/api/workflows');
  await page.getByRole('button', { name: '发送消息' }).click();
  expect((await created).postDataJSON()).toMatchObject({ projectID: id });
});

test.describe('before a model is connected', () => {
  test.use({ scenario: { records: { engine: { ready: true, error: '', version: '1.4.2', models: [] } } } });

  test('the quick start opens the connections for a first model, and a dismissal is remembered', async ({ page, browser, service }) => {
    // Three page loads in two browsers.
    test.slow();
    // A start page taller than a low window scrolls from its top instead of being cut off there.
    await page.setViewportSize({ width: 900, height: 520 });
    await page.goto('/');
    const quickStart = page.getByRole('region', { name: '快速开始' });
    await expect(quickStart.locator('[aria-current="step"]')).toContainText('接入模型');
    const transcript = page.locator('#conversation-transcript');
    await transcript.evaluate((element) => element.scrollTo({ top: 0 }));
    const [pane, head] = await Promise.all([transcript.boundingBox(), quickStart.getByRole('heading', { name: '快速开始' }).boundingBox()]);
    expect(head!.y).toBeGreaterThanOrEqual(pane!.y);
    await quickStart.getByRole('button', { name: '连接模型' }).click();
    const dialog = page.getByRole('dialog', { name: '连接你的模型' });
    await expect(dialog.getByRole('heading', { name: '添加连接' })).toBeVisible();
    await dialog.getByRole('button', { name: '稍后配置' }).click();
    await expect(dialog).toBeHidden();

    await quickStart.getByRole('button', { name: '稍后配置' }).click();
    await expect(quickStart).toBeHidden();
    await page.reload();
    await expect(page.getByRole('heading', { name: '今天，想完成什么？' })).toBeVisible();
    await expect(quickStart).toBeHidden();

    // A browser that never saw the dismissal learns it from the service.
    const other = await browser.newContext({ baseURL: service.url });
    try {
      await signInAsDesktop(other, service);
      const fresh = await other.newPage();
      await fresh.goto('/');
      await expect(fresh.getByRole('heading', { name: '今天，想完成什么？' })).toBeVisible();
      await expect(fresh.getByRole('region', { name: '快速开始' })).toBeHidden();
    } finally {
      await other.close();
    }
  });
});
