// Renaming a conversation in the header against the stand-in service: Escape leaves the title as
// it was, Enter keeps the new one across a reload.
import { expect, test } from './fixtures';

test('an inline rename sticks after a reload, and Escape changes nothing', async ({ page }) => {
  const renames: string[] = [];
  page.on('request', (request) => {
    if (request.method() === 'POST' && new URL(request.url()).pathname === '/api/ui/conversation') renames.push(request.postData() ?? '');
  });
  await page.goto('/');
  const row = page.locator('.conversation-row').first();
  const original = (await row.locator('.conversation-title-text').textContent()) ?? '';
  expect(original).not.toBe('');
  await row.click();
  const heading = page.getByRole('heading', { level: 1 });
  const title = heading.locator('.title-button');
  await expect(title).toHaveText(original);

  const editor = page.getByRole('textbox', { name: '会话名称' });
  await title.click();
  await editor.fill('Discarded title');
  await editor.press('Escape');
  await expect(editor).toHaveCount(0);
  await expect(title).toHaveText(original);

  await title.click();
  await editor.fill('Release checklist');
  const saved = page.waitForResponse((reply) => reply.url().endsWith('/api/ui/conversation') && reply.ok());
  await editor.press('Enter');
  await saved;
  await expect(title).toHaveText('Release checklist');
  expect(renames).toHaveLength(1);

  await page.reload();
  await expect(page.locator('.conversation-row', { hasText: 'Release checklist' })).toHaveCount(1);
  await page.locator('.conversation-row', { hasText: 'Release checklist' }).click();
  await expect(title).toHaveText('Release checklist');
});
