// The application root against the stand-in service: first set-up, the form's own rules, login,
// an expired session in a browser and in the desktop.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const mark = { 'X-Tarnwey-Request': '1' };
const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const field = (page: Page, name: string) => page.locator(`form input[name="${name}"]`);

function countRequests(page: Page, path: string) {
  let count = 0;
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === path) count += 1;
  });
  return () => count;
}

test.describe('first set-up', () => {
  test.use({ signedIn: false, scenario: { seed: 'empty', setupCode: 'SETUP-CODE-4242' } });

  test('shows its four fields, refuses bad user names in the form, and creates the workspace', async ({ page }) => {
    const setups = countRequests(page, '/api/auth/setup');
    await page.goto('/');
    await expect(page.getByRole('heading', { level: 2, name: '创建你的工作区' })).toBeVisible();
    const names = await page.locator('form input').evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).name));
    expect(names).toEqual(['code', 'name', 'username', 'password']);
    await expect(page.getByRole('button', { name: '收到邀请？创建独立账号' })).toHaveCount(0);

    await field(page, 'code').fill('SETUP-CODE-4242');
    await field(page, 'name').fill('Ann');
    await field(page, 'password').fill('correct horse battery');
    for (const refused of ['ab', 'Abc']) {
      await field(page, 'username').fill(refused);
      await page.getByRole('button', { name: /创建工作区/ }).click();
      await expect(field(page, 'username')).toHaveJSProperty('validity.valid', false);
    }
    await field(page, 'username').fill('ann_1-x');
    await field(page, 'password').fill('eleven char');
    await page.getByRole('button', { name: /创建工作区/ }).click();
    await expect(field(page, 'password')).toHaveJSProperty('validity.valid', false);
    await field(page, 'password').fill('');
    await field(page, 'password').pressSequentially('p'.repeat(129));
    await expect(field(page, 'password')).toHaveJSProperty('value.length', 128);
    expect(setups()).toBe(0);

    await field(page, 'password').fill('correct horse battery');
    await page.getByRole('button', { name: /创建工作区/ }).click();
    await expect(page.getByTestId('live-connection')).toBeVisible();
    expect(setups()).toBe(1);
  });
});

test.describe('an existing workspace', () => {
  test.use({ signedIn: false, scenario: { seed: 'empty', users: [ann], testControl: true } });

  test('signs in, and returns a browser to the sign-in screen when the session expires', async ({ page }) => {
    await page.goto('/');
    await expect(page.getByRole('heading', { level: 2, name: '欢迎回到工作区' })).toBeVisible();
    await field(page, 'username').fill('ann');
    await field(page, 'password').fill('wrong password!');
    await page.getByRole('button', { name: /进入工作区/ }).click();
    await expect(page.getByRole('alert')).toHaveText('用户名或密码错误');

    await field(page, 'password').fill(ann.password);
    await page.getByRole('button', { name: /进入工作区/ }).click();
    await expect(page.getByTestId('live-connection')).toBeVisible();
    await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');

    await page.request.post('/api/test/expire-sessions', { headers: mark, data: {} });
    await expect(page.getByRole('heading', { level: 2, name: '欢迎回到工作区' })).toBeVisible({ timeout: 10_000 });
  });

  test('signs the desktop in again silently and reconnects its stream', async ({ page, service }) => {
    const token = service.desktopToken();
    await page.addInitScript((desktopToken) => {
      const answer = { version: '0.1.35', dataDirectory: '/data', desktopToken, locale: 'zh-CN', theme: 'light' };
      Object.defineProperty(window, '__TARNWEY_BRIDGE__', {
        value: Object.freeze({
          desktop: true,
          invoke: (command: string) =>
            command === 'desktop_info' ? Promise.resolve(answer) : Promise.reject(`Command ${command} not allowed by ACL`),
        }),
      });
    }, token);
    const signIns = countRequests(page, '/api/auth/desktop');

    await page.goto('/');
    await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
    await expect(page.locator('.auth-shell')).toHaveCount(0);
    expect(signIns()).toBe(1);

    await page.request.post('/api/test/expire-sessions', { headers: mark, data: {} });
    await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'false');
    await expect.poll(signIns, { timeout: 10_000 }).toBe(2);
    await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true', { timeout: 10_000 });
    await expect(page.locator('.auth-shell')).toHaveCount(0);
    await expect(page.getByTestId('live-connection')).toBeVisible();
  });
});
