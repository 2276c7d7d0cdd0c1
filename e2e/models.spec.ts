// The model views and the activity rail against the stand-in: provider sign-ins and keys, the
// connections dialog, the consented test, the busy lock, the rate meter and the owner-only rule.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const FAST_MODELS = { checkMs: 600, flowStepMs: 150 };

async function openConnections(page: Page) {
  await page.goto('/');
  await page.getByRole('button', { name: '模型连接' }).click();
  return page.getByRole('dialog', { name: '模型连接' });
}

/**
 * The models settings page, opened from the rail's settings entry (which starts on it) or, with
 * `throughConnections`, by the connections dialog's way to the provider accounts.
 */
async function openModelSettings(page: Page, { throughConnections = false } = {}) {
  if (throughConnections) {
    const dialog = await openConnections(page);
    await dialog.getByRole('button', { name: '厂商账号与更多设置' }).click();
  } else {
    await page.goto('/');
    await page.getByRole('button', { name: '设备与模型', exact: true }).first().click();
  }
  await expect(page.getByRole('heading', { name: '模型接入' })).toBeVisible();
  return page.locator('.provider-settings');
}

test.describe('model settings', () => {
  test.use({ scenario: { modelSettings: FAST_MODELS } });
  // Each test starts the whole workspace (its script, first snapshot and live stream), opens the
  // lazily loaded models page and steps through a flow the page follows by its 1.2 s poll (a
  // sign-in takes three or four rounds). Traced at load 25 to 35 on 8 cores: up to 11 s of set-up
  // (service, browser, sign-in, new page) before the first step, 3 to 8 s until the workspace
  // answers a click, and 8 to 15 s of flow, each step waiting on the page and nothing that could
  // stall: 20 to 37 s in all, so the limit leaves room for that honest work.
  test.describe.configure({ timeout: 60_000 });

  test('a sign-in with a pasted code ends in a saved chip', async ({ page }) => {
    const card = await openModelSettings(page);
    await card.getByRole('button', { name: 'Anthropic' }).click();
    await card.getByRole('combobox', { name: '订阅套餐' }).selectOption('max');
    await card.getByRole('button', { name: '登录 Anthropic' }).click();
    const code = card.getByLabel('厂商返回的授权码');
    await expect(code).toBeEnabled();
    await expect(card.getByRole('textbox', { name: '授权链接（也可复制到浏览器）' })).toHaveValue(/^https:\/\//);
    await code.fill('  pasted-code ');
    await card.getByRole('button', { name: '已完成授权，连接' }).click();
    await expect(card.getByText('账号已接入，可选择模型。')).toBeVisible();
    await expect(card.getByRole('group', { name: '已接入的 Provider' }).getByRole('button', { name: /Anthropic · 账号 1/ })).toBeVisible();
  });

  test('a second account is saved with an API key under its alias', async ({ page }) => {
    const card = await openModelSettings(page, { throughConnections: true });
    await card.getByRole('tab', { name: /API Key/ }).click();
    await card.getByRole('searchbox', { name: '查找厂商' }).fill('deepseek');
    await card.getByRole('button', { name: 'DeepSeek' }).click();
    await card.getByLabel('API Key', { exact: true }).fill('sk-first');
    await card.getByRole('button', { name: '保存凭据' }).click();
    const chips = card.getByRole('group', { name: '已接入的 Provider' });
    await expect(chips.getByRole('button', { name: /DeepSeek · 账号 1/ })).toBeVisible();

    await card.getByRole('button', { name: '添加账号' }).click();
    await card.getByRole('textbox', { name: '新账号别名' }).fill('个人');
    await card.getByLabel('API Key', { exact: true }).fill('sk-second');
    await card.getByRole('button', { name: '保存凭据' }).click();
    await expect(chips.getByRole('button', { name: /DeepSeek · 个人/ })).toBeVisible();
    await expect(card.getByLabel('替换 API Key')).toHaveValue('');
  });

  test('a consented test shows "连接通过"', async ({ page }) => {
    await openModelSettings(page);
    const test = page.locator('.connection-test');
    await test.getByRole('button', { name: '展开测试' }).click();
    const start = test.getByRole('button', { name: '开始真实测试' });
    await expect(start).toBeDisabled();
    await test.getByRole('checkbox').check();
    await start.click();
    await expect(test.getByText('连接通过')).toBeVisible();
    await expect(test.getByRole('checkbox')).not.toBeChecked();
  });
});

test.describe('the connections dialog', () => {
  test('a custom connection saved and used becomes the new conversation\'s model', async ({ page }) => {
    const dialog = await openConnections(page);
    await dialog.locator('.connection-sidebar').getByRole('button', { name: '添加连接' }).click();
    await dialog.getByRole('textbox', { name: '配置名称' }).fill('家中');
    await dialog.getByRole('textbox', { name: '模型服务地址' }).fill('http://192.168.1.20:8000/v1');
    await dialog.getByRole('textbox', { name: '模型 ID' }).fill('lan-model | LAN Model');
    await dialog.getByRole('textbox', { name: 'API Key' }).fill('sk-home');
    const mirrored = page.waitForRequest((request) => request.url().endsWith('/api/ui/drafts') && (request.postData() ?? '').includes('/lan-model'));
    await dialog.getByRole('button', { name: '保存并使用' }).click();
    await expect(dialog.getByRole('status')).toHaveText('连接已保存并设为新任务的默认模型。');
    await mirrored;
    await expect(dialog.locator('.connection-item')).toContainText('家中');
    await expect(dialog.locator('.connection-default-tag')).toHaveText('默认');
  });
});

test.describe('while the service is busy', () => {
  test.use({ scenario: { modelSettings: { ...FAST_MODELS, busy: true, busyReason: '模型操作进行中' } } });

  test('only the default select works', async ({ page }) => {
    const dialog = await openConnections(page);
    await expect(dialog.getByText('任务或模型操作进行中，完成后可修改连接；默认模型仍可单独选择。')).toBeVisible();
    await expect(dialog.locator('.connection-sidebar').getByRole('button', { name: '添加连接' })).toBeDisabled();
    const select = dialog.getByRole('combobox', { name: '当前默认连接与模型' });
    await expect(select).toBeEnabled();
    await select.selectOption({ label: 'Coder Fast' });
    await dialog.getByRole('button', { name: '使用此连接' }).click();
    await expect(dialog.getByRole('status')).toHaveText('已切换默认连接，正在执行的任务保持原模型。');
  });
});

test.describe('the activity rail', () => {
  // Without the demonstration's tasks that wait for an answer, the meter starts idle.
  test.use({ scenario: { engine: { streamChunkMs: 250, chunkCharacters: 2 }, records: { tasks: [] } } });

  test('the meter shows a rate while a reply streams', async ({ page }) => {
    await page.goto('/');
    const meter = page.getByRole('button', { name: '查看模型活动' });
    await expect(meter).toHaveAttribute('data-state', 'idle');
    await page.getByRole('textbox', { name: '会话消息' }).fill('整理一下发布说明');
    await page.getByRole('textbox', { name: '会话消息' }).press('Enter');
    await expect(meter.locator('.rail-rate-value')).toHaveText(/^≈\d/, { timeout: 15_000 });
    await meter.click();
    await expect(page.getByRole('dialog', { name: '此Node的模型活动' })).toContainText('正在显示本机模型调用的活动。');
  });
});

test.describe('for someone who is not the owner', () => {
  const member = { id: 'member-1', name: 'Mei', username: 'mei', password: 'p'.repeat(12) };
  test.use({
    signedIn: false,
    scenario: {
      users: [member],
      nodeActivity: { knowledge: [{ id: 'k1', action: 'search', status: 'running', updatedAt: 1, completedAt: 0, activeCount: 1, occurrences: 1 }] },
    },
  });

  test('no knowledge, project-file or meter entries, and no activity requests', async ({ page, context }) => {
    const reply = await context.request.post('/api/auth/login', {
      headers: { 'X-Tarnwey-Request': '1' },
      data: { username: member.username, password: member.password },
    });
    expect(reply.ok()).toBe(true);
    const requested: string[] = [];
    page.on('request', (request) => requested.push(new URL(request.url()).pathname));
    await page.goto('/');
    const rail = page.locator('.node-activity-panel');
    await expect(rail.getByRole('button', { name: '设备与模型' })).toBeVisible();
    await expect(rail.getByRole('button', { name: /待办中心/ })).toBeVisible();
    for (const name of ['知识', '项目文件', '查看模型活动', '查看知识活动', '模型连接']) {
      await expect(rail.getByRole('button', { name, exact: true })).toHaveCount(0);
    }
    await page.waitForTimeout(2_500);
    expect(requested.filter((path) => path.startsWith('/api/node-activity'))).toEqual([]);
  });

  test.describe('and for the owner', () => {
    test.use({ signedIn: true });

    test('a running knowledge operation shows under the knowledge entry', async ({ page }) => {
      await page.goto('/');
      const badge = page.getByRole('button', { name: '查看知识活动' });
      await expect(badge).toHaveAttribute('title', '查找知识');
      await badge.click();
      await expect(page.getByRole('dialog', { name: '知识活动' })).toContainText('进行中');
    });
  });
});
