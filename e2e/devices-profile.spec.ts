// This device's profile picture, chosen from the history drawer's head: the picture is scaled into
// the profile, reaches the service and shows in the head after a reload.
import { expect, test } from './fixtures';

// A 40 × 40 red PNG.
const PICTURE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAACgAAAAoCAIAAAADnC86AAAAMElEQVR4nO3NQQkAAAgEsItjCPtjLEsIfgb7L9P1ImKxWCwWi8VisVgsFovFYvGdBaXkU2o/fE0IAAAAAElFTkSuQmCC',
  'base64',
);

test('a picture chosen in the drawer head becomes this device\'s icon', async ({ page }) => {
  await page.goto('/');
  const head = page.locator('.history-head');
  await head.getByRole('button', { name: '编辑本机名称与图标' }).click();
  const dialog = page.getByRole('dialog', { name: '本机' });
  await dialog.locator('input[type="file"]').setInputFiles({ name: 'desk.png', mimeType: 'image/png', buffer: PICTURE });
  await expect(dialog.locator('.node-profile-preview img')).toHaveAttribute('src', /^data:image\/(webp|jpeg);base64,/);

  const saved = page.waitForRequest((request) => request.method() === 'POST' && new URL(request.url()).pathname === '/api/network/profile');
  await dialog.getByRole('button', { name: '保存' }).click();
  const body = (await saved).postDataJSON() as { icon: string };
  expect(body.icon).toMatch(/^data:image\/(webp|jpeg);base64,/);
  await expect(dialog).toHaveCount(0);

  await page.reload();
  await expect(page.locator('.history-head img')).toHaveAttribute('src', body.icon);
});
