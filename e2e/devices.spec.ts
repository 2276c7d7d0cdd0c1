// The devices views against the stand-in: pairing with a simulated peer, remarks, the execution
// settings, the connection diagnostics, and the LAN access panel with a fake desktop bridge.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const mark = { 'X-Tarnwey-Request': '1' };
const quickPeer = { devices: { peerConfirmMs: 400, channelReadyMs: 300 } };

async function openSettings(page: Page, entry: string) {
  await page.goto('/');
  await expect(page.locator('.conversation-row').first()).toBeVisible();
  await page.getByRole('button', { name: '更多' }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  if (entry !== '连接诊断') await page.getByRole('navigation', { name: '设备设置分类' }).getByRole('button', { name: entry }).click();
}

const card = (page: Page, name: string) => page.locator('.network-node-card').filter({ has: page.getByRole('heading', { name, exact: true }) });

test.describe('devices page', () => {
  test.use({ scenario: quickPeer });

  test('a pairing goes from the request through the short code to an encrypted channel', async ({ page }) => {
    await openSettings(page, '设备连接');
    const peer = card(page, '会议室主机');
    await peer.getByRole('button', { name: '与此设备配对' }).click();
    await expect(peer.getByLabel(/^配对码 \d{6}$/)).toBeVisible();
    await expect(peer.getByText('对方已确认。请核对两台设备短码和指纹一致后确认。')).toBeVisible();
    await peer.getByRole('button', { name: '短码一致，确认' }).click();
    await expect(peer.getByText('已建立设备信任 · 加密通道就绪')).toBeVisible();
  });

  test('a remark is set, then removed', async ({ page }) => {
    await openSettings(page, '设备连接');
    const peer = page.locator('.devices-nearby .network-node-card').first();
    await peer.getByRole('button', { name: '编辑备注名' }).click();
    const dialog = page.getByRole('dialog', { name: 'Node 备注名' });
    await dialog.getByRole('textbox').fill('  设计组  ');
    await dialog.getByRole('button', { name: '保存' }).click();
    await expect(dialog).toBeHidden();
    await expect(peer.getByRole('heading', { name: '构建服务器（设计组）' })).toBeVisible();

    await peer.getByRole('button', { name: '编辑备注名' }).click();
    await expect(dialog.getByText('当前备注：设计组')).toBeVisible();
    await dialog.getByRole('textbox').fill('');
    await dialog.getByRole('button', { name: '保存' }).click();
    await expect(peer.getByRole('heading', { name: '构建服务器', exact: true })).toBeVisible();
  });
});

test.describe('with the concurrency limited by the service', () => {
  test.use({ scenario: { devices: { concurrencyAnswer: 6 } } });

  test('the answered value replaces the one chosen', async ({ page }) => {
    await openSettings(page, '执行与文件夹');
    await page.getByLabel('其他机器任务的并发上限', { exact: false }).selectOption('10');
    await page.getByRole('button', { name: '保存并发设置' }).click();
    await expect(page.getByText('并发设置已保存')).toBeVisible();
    await expect(page.getByText('最多 6 项')).toBeVisible();
    await expect(page.getByLabel('其他机器任务的并发上限', { exact: false })).toHaveValue('6');
  });
});

test.describe('with the saved project removed', () => {
  test.use({ scenario: { records: { executionPolicy: { enabled: true, approvalMode: 'ask', projectID: 'removed-project', model: null, reasoningEffort: null, maxConcurrent: 3 } } } });

  test('the policy form cannot be saved until another project is chosen', async ({ page }) => {
    await openSettings(page, '执行与文件夹');
    const project = page.getByLabel('本机项目');
    await expect(project.locator('option:checked')).toHaveText('已保存的项目暂不可用');
    const save = page.getByRole('button', { name: '保存执行设置' });
    await expect(save).toBeDisabled();
    await project.selectOption({ label: 'tarnwey-web' });
    await expect(save).toBeEnabled();
  });
});

test.describe('as a member who does not own the workspace', () => {
  const member = { name: 'Mo', username: 'member-mo', password: 'member password 1', owner: false };
  test.use({ signedIn: false, scenario: { users: [member] } });

  test('the pairing state shows without any trust buttons', async ({ page, context, service }) => {
    const owner = await context.request.post(`${service.url}/api/auth/desktop`, {
      headers: { ...mark, 'X-Tarnwey-Desktop-Token': service.desktopToken() },
      data: {},
    });
    expect(owner.ok()).toBe(true);
    const snapshot = await (await context.request.get(`${service.url}/api/network`, { headers: mark })).json();
    const meeting = snapshot.nearby.find((node: { name: string }) => node.name === '会议室主机');
    await context.request.post(`${service.url}/api/network/pairings`, { headers: mark, data: { nodeID: meeting.id } });
    await context.clearCookies();
    const signIn = await context.request.post(`${service.url}/api/auth/login`, { headers: mark, data: { username: member.username, password: member.password } });
    expect(signIn.ok()).toBe(true);

    await openSettings(page, '设备连接');
    const peer = card(page, '会议室主机');
    await expect(peer.getByLabel(/^配对码 \d{6}$/)).toBeVisible();
    await expect(peer.getByRole('button')).toHaveCount(0);
    await expect(card(page, '归档工作站').getByText('只有本机所有者可以管理设备信任。')).toBeVisible();
    await expect(page.getByRole('button', { name: '编辑备注名' })).toHaveCount(0);
  });
});

test('the diagnostics page copies a peer summary', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openSettings(page, '连接诊断');
  await page.getByLabel('检查对象').selectOption({ label: '构建服务器 · 在线' });
  await page.getByRole('button', { name: '复制摘要' }).click();
  await expect(page.getByRole('status').filter({ hasText: '已复制诊断摘要' })).toBeVisible();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied.split('\n').slice(0, 3)).toEqual(['Tarnwey 连接诊断', expect.stringMatching(/^检查时间：/), '范围：所选远端设备']);
  expect(copied).toContain('presence: ok · 设备在线');
  expect(copied).not.toMatch(/192\.168|127\.0\.0\.1/);
  await expect(page.getByLabel('可复制的诊断摘要')).toHaveValue(copied);
});

test.describe('the LAN access panel with a fake desktop bridge', () => {
  const report = {
    checkedAt: '2026-01-01T12:00:00.000Z', listener: 'ready', program: 'C:\\Tarnwey\\runtime\\node.exe', runtimeExists: true, managedPublic: false,
    profiles: [{ name: 'Private', tcp: 'missing', udp: 'allowed', mdns: 'allowed' }],
  };

  async function fakeDesktop(page: Page, token: string, repair: 'ok' | 'cancelled') {
    await page.addInitScript(
      ({ desktopToken, inspection, outcome }) => {
        const info = { version: '0.1.35', dataDirectory: '/data', desktopToken, locale: 'zh-CN', theme: 'light' };
        const answers: Record<string, () => Promise<unknown>> = {
          desktop_info: async () => info,
          inspect_lan_firewall: async () => inspection,
          repair_lan_firewall: async () => {
            if (outcome === 'cancelled') throw 'firewall_cancelled';
            return null;
          },
        };
        Object.defineProperty(window, '__TARNWEY_BRIDGE__', {
          value: Object.freeze({
            desktop: true,
            invoke: (command: string) => (answers[command] ? answers[command]() : Promise.reject(`Command ${command} not allowed by ACL`)),
          }),
        });
      },
      { desktopToken: token, inspection: report, outcome: repair },
    );
  }

  test.describe('with a peer that turns online after a retry', () => {
    const node = (id: string, name: string, online: boolean) => ({
      id, name, icon: 'monitor', remark: null, local: id === 'local-node', online, verified: online, trusted: false, channelReady: false,
      port: 47800, addresses: [], fingerprint: 'AAAA:BBBB', protocolVersion: 1, brains: [], capabilities: [], lastContactAt: null,
    });
    test.use({
      scenario: {
        devices: { retryOnline: ['归档工作站'], retryDelayMs: 200 },
        records: { network: { local: node('local-node', '本机工作站', true), paired: [], nearby: [node('archive-node', '归档工作站', false)] } },
      },
    });

    test('the re-test stops early once the peer is online and verified', async ({ page, service }) => {
      await fakeDesktop(page, service.desktopToken(), 'ok');
      const reads: number[] = [];
      page.on('request', (request) => {
        if (request.method() === 'GET' && new URL(request.url()).pathname === '/api/network') reads.push(Date.now());
      });
      await openSettings(page, '设备连接');
      await page.getByRole('button', { name: '允许局域网连接并复测' }).click();
      await expect(page.getByText('复测已发现并验证 1 台设备，请在两端核对短码完成配对。')).toBeVisible({ timeout: 10_000 });
      expect(reads.length).toBeLessThan(4);
    });
  });

  test('a cancelled elevation keeps the old report under the stale line, with repair disabled', async ({ page, service }) => {
    await fakeDesktop(page, service.desktopToken(), 'cancelled');
    await openSettings(page, '设备连接');
    await page.getByRole('button', { name: '允许局域网连接并复测' }).click();
    await expect(page.getByRole('alert').filter({ hasText: '已取消系统授权，未执行本次修复。' })).toBeVisible();
    await expect(page.getByText('以下为上次检查结果，当前配置尚未确认。')).toBeVisible();
    await expect(page.getByText('通信服务正在监听局域网连接。')).toBeVisible();
    await expect(page.getByRole('button', { name: '允许局域网连接并复测' })).toBeDisabled();
  });
});
