// The page side of the desktop update against a fake desktop bridge with scripted snapshots.
import { expect, test } from './fixtures';
import { changeUpdate, idleUpdate, installFakeDesktop, nativeCalls, scriptUpdate } from './fixtures/fake-desktop';

const release = { version: '0.2.0', notes: '新的更新对话框。', publishedAt: '2026-12-01T00:00:00Z' };
const offered = idleUpdate({ phase: 'available', release, lastCheckedAt: Date.parse('2026-12-13T08:00:00Z') });

test('an offered release opens the dialog once; closing it skips the version and later polls leave it closed', async ({ page, service }) => {
  await page.clock.install();
  await installFakeDesktop(page, service, { update: offered, script: { skip_desktop_update: { skippedVersion: '0.2.0' } } });
  await page.goto('/');
  const dialog = page.getByRole('dialog', { name: 'Tarnwey 有新版本' });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText('当前 0.1.35 → 新版本 0.2.0')).toBeVisible();
  await dialog.getByRole('button', { name: '关闭' }).click();
  await expect(dialog).toBeHidden();
  expect(await nativeCalls(page, 'skip_desktop_update')).toHaveLength(1);
  const reads = (await nativeCalls(page, 'desktop_update_snapshot')).length;
  await page.clock.runFor(31_000);
  await expect.poll(async () => (await nativeCalls(page, 'desktop_update_snapshot')).length).toBeGreaterThan(reads + 1);
  await expect(page.getByRole('dialog')).toHaveCount(0);
});

test('"下载并安装" leads to the progress panel, and pending work reopens the dialog with its blockers', async ({ page, service }) => {
  await page.clock.install();
  await installFakeDesktop(page, service, {
    update: offered,
    script: {
      download_desktop_update: { phase: 'ready', downloadedBytes: 1024, totalBytes: 1024 },
      install_desktop_update: { phase: 'preparing' },
    },
  });
  await page.goto('/');
  await page.getByRole('button', { name: '下载并安装' }).click();
  const panel = page.getByRole('status', { name: '软件更新' });
  await expect(panel).toContainText('正在更新 Tarnwey');
  await expect(panel.getByRole('button')).toHaveCount(0);
  await expect(page.getByRole('dialog')).toHaveCount(0);

  await changeUpdate(page, {
    phase: 'ready',
    error: 'update_tasks_pending',
    blockers: { tasks: 2, queues: 0, workflows: 0, remoteTasks: 0, brainTasks: 0, transfers: 1, operations: 0, modelChecks: 0 },
  });
  await page.clock.runFor(1_000);
  const dialog = page.getByRole('dialog', { name: 'Tarnwey 有新版本' });
  await expect(dialog.getByRole('alert')).toHaveText('还有工作尚未结束，请处理后再安装。已下载的更新会暂时保留。');
  await expect(dialog.locator('.desktop-update-blockers li')).toHaveText(['2 个执行或待处理任务', '还有传输、请求或模型连接测试正在进行。']);
  await expect(dialog.getByRole('button', { name: '重试安装' })).toBeEnabled();
  await expect(panel).toHaveCount(0);
});

test('confirms the start once the workspace is healthy', async ({ page, service }) => {
  await installFakeDesktop(page, service);
  await page.goto('/');
  await expect.poll(async () => (await nativeCalls(page, 'confirm_desktop_startup')).length).toBe(1);
  await expect(page.getByRole('dialog')).toHaveCount(0);
});

test('a rejected check shows the generic text in the dialog', async ({ page, service }) => {
  await installFakeDesktop(page, service, { update: idleUpdate({ error: 'update_install_incomplete' }) });
  await page.goto('/');
  const dialog = page.getByRole('dialog', { name: '软件更新' });
  await expect(dialog.getByRole('alert')).toHaveText('上次更新未完成，当前仍在使用原版本。可以重新检查并安装更新。');
  await scriptUpdate(page, { check_desktop_update: 'reject' });
  await dialog.getByRole('button', { name: '检查更新' }).click();
  await expect(dialog.getByRole('alert').first()).toHaveText('更新未完成，请稍后重试。');
});

test('About shows the update card, whose check closes About and opens the update dialog', async ({ page, service }) => {
  await installFakeDesktop(page, service, {
    update: idleUpdate({ skippedVersion: '0.1.40' }),
    script: { check_desktop_update: { phase: 'available', release } },
  });
  await page.goto('/');
  await page.getByRole('button', { name: '关于 Tarnwey' }).click();
  const about = page.getByRole('dialog', { name: '关于 Tarnwey' });
  const card = about.getByRole('region', { name: '软件更新' });
  await expect(card).toContainText('启动时及每 6 小时自动检查官网版本。');
  await expect(card).toContainText('已跳过 0.1.40；手动检查仍可更新。');
  await card.getByRole('button', { name: '检查更新' }).click();
  await expect(about).toHaveCount(0);
  await expect(page.getByRole('dialog', { name: 'Tarnwey 有新版本' })).toBeVisible();
  expect(await nativeCalls(page, 'check_desktop_update')).toHaveLength(1);
});

test('in a browser no update card shows in About', async ({ page }) => {
  await page.goto('/');
  await page.getByRole('button', { name: '关于 Tarnwey' }).click();
  const about = page.getByRole('dialog', { name: '关于 Tarnwey' });
  await expect(about).toContainText('OpenCode');
  await expect(about.locator('.desktop-update-settings')).toHaveCount(0);
});
