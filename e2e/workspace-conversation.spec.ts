// The workspace's main road against the stand-in service: drafts, sending, the engine's reply,
// stopping, the narrow drawer and read-only access.
import type { Page } from '@playwright/test';

import { expect, signInAsDesktop, test } from './fixtures';

const mark = { 'X-Tarnwey-Request': '1' };
const composer = (page: Page) => page.getByRole('textbox', { name: '会话消息' });
const sendButton = (page: Page) => page.getByRole('button', { name: '发送消息' });

function countRequests(page: Page, method: string, path: string | RegExp) {
  let count = 0;
  page.on('request', (request) => {
    const pathname = new URL(request.url()).pathname;
    if (request.method() === method && (typeof path === 'string' ? pathname === path : path.test(pathname))) count += 1;
  });
  return () => count;
}

async function snapshot(page: Page) {
  return (await page.request.get('/api/bootstrap', { headers: mark })).json();
}

test('a draft survives a reload and reaches the service, which gives it to a fresh browser', async ({ page, browser, service }) => {
  await page.goto('/');
  const mirrored = page.waitForResponse((reply) => reply.url().endsWith('/api/ui/drafts') && reply.ok());
  await composer(page).fill('Plan the release notes');
  await mirrored;
  await page.reload();
  await expect(composer(page)).toHaveValue('Plan the release notes');
  expect(String((await snapshot(page)).conversationDrafts)).toContain('Plan the release notes');

  // A browser without the local copy gets the draft from the service.
  const fresh = await browser.newContext({ baseURL: service.url });
  try {
    await signInAsDesktop(fresh, service);
    const other = await fresh.newPage();
    await other.goto('/');
    await expect(composer(other)).toHaveValue('Plan the release notes');
  } finally {
    await fresh.close();
  }
});

test('a double click on send creates one workflow, selects it and shows the streamed reply', async ({ page }) => {
  const creations = countRequests(page, 'POST', '/api/workflows');
  await page.goto('/');
  const before = (await snapshot(page)).workflows.length;
  await composer(page).fill('Summarise the changes');
  await sendButton(page).dblclick();

  await expect(page.getByRole('heading', { level: 1, name: 'Summarise the changes' })).toBeVisible();
  await expect(page.locator('.conversation-item[aria-current="page"] .conversation-title-text')).toHaveText('Summarise the changes');
  await expect(composer(page)).toHaveValue('');
  const reply = page.locator('.workflow-live-text').first();
  await expect(reply).not.toBeEmpty({ timeout: 20_000 });
  // The reply grows in place while it streams, then stays as the round's result.
  const early = (await reply.textContent()) ?? '';
  await expect.poll(async () => ((await reply.textContent()) ?? '').length, { timeout: 20_000 }).toBeGreaterThan(early.length);
  await expect(page.getByRole('region', { name: '最终结果' })).toContainText(early.slice(0, 6), { timeout: 20_000 });

  expect(creations()).toBe(1);
  const workflows = (await snapshot(page)).workflows as { title: string }[];
  expect(workflows).toHaveLength(before + 1);
  expect(workflows.filter((workflow) => workflow.title === 'Summarise the changes')).toHaveLength(1);
});

test.describe('with a slow engine', () => {
  test.use({ scenario: { engine: { stepDelayMs: 1_500, streamChunkMs: 400 } } });

  test('stopping a running conversation goes through its phases', async ({ page }) => {
    const stops = countRequests(page, 'POST', /^\/api\/workflows\/[^/]+\/control$/);
    await page.goto('/');
    await composer(page).fill('Run a long job');
    await sendButton(page).click();
    const stop = page.locator('button.stop-message');
    await expect(stop).toHaveText('停止');
    await expect(stop).toHaveAttribute('title', '停止整个任务，保留当前草稿。');
    // With an empty draft the stop button stands alone.
    await expect(sendButton(page)).toHaveCount(0);

    await stop.click();
    await expect(stop).toHaveText('正在确认停止');
    await expect(stop).toBeDisabled();
    await expect(stop).toHaveAttribute('aria-busy', 'true');
    await expect(stop).toBeHidden({ timeout: 20_000 });
    await expect(sendButton(page)).toBeVisible();

    const workflow = ((await snapshot(page)).workflows as { title: string; state: string }[]).find(
      (each) => each.title === 'Run a long job',
    );
    expect(workflow?.state).toBe('stopped');
    expect(stops()).toBe(1);
  });
});

test('at 700 px the drawer traps focus and Escape returns it to the opener', async ({ page }) => {
  await page.setViewportSize({ width: 700, height: 800 });
  await page.goto('/');
  const drawer = page.locator('aside.history-sidebar');
  // Closed, the drawer is out of reach of the keyboard.
  await expect(drawer).toHaveAttribute('inert', '');
  const opener = page.locator('button.mobile-nav');
  await opener.click();
  await expect(page.locator('aside.history-sidebar[role="dialog"][aria-modal="true"]')).toBeVisible();
  await expect.poll(() => drawer.evaluate((element) => element.contains(document.activeElement))).toBe(true);
  for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    expect(await drawer.evaluate((element) => element.contains(document.activeElement))).toBe(true);
  }
  await expect(page.locator('main.conversation-center')).toHaveAttribute('inert', '');
  await page.keyboard.press('Escape');
  await expect(opener).toBeFocused();
  await expect(drawer).toHaveAttribute('inert', '');
});

test.describe('a member who is not the owner', () => {
  const bob = { name: 'Bob', username: 'bob', password: 'correct horse battery', owner: false };
  test.use({ signedIn: false, scenario: { users: [bob] } });

  test("can read the owner's conversation but not write to it, and still starts his own", async ({ page }) => {
    const queuePolls = countRequests(page, 'GET', '/api/node-queue');
    await page.goto('/');
    await page.locator('form input[name="username"]').fill(bob.username);
    await page.locator('form input[name="password"]').fill(bob.password);
    await page.getByRole('button', { name: /进入工作区/ }).click();
    await expect(page.getByTestId('live-connection')).toBeVisible();
    await expect(composer(page)).toBeEnabled();

    await page.getByRole('button', { name: '为周报生成任务统计图表 · ' }).click();
    await expect(page.getByRole('heading', { level: 1, name: '为周报生成任务统计图表' })).toBeVisible();
    await expect(composer(page)).toBeDisabled();
    await expect(page.locator('#conversation-input-usage')).toHaveCount(0);
    await expect(sendButton(page)).toBeDisabled();

    await page.getByRole('button', { name: '新会话' }).first().click();
    await expect(composer(page)).toBeEnabled();
    // The device's queue belongs to its owner alone.
    expect(queuePolls()).toBe(0);
  });
});
