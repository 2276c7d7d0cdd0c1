// The "@" file mention against the stand-in: a folder path lists what the project folder holds,
// and secret files and dependency folders never reach the list, whatever the service returns.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';
import { scratchFolder } from './fixtures/scratch-folder';

const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const at = '2025-06-01T08:00:00.000Z';
const PROJECT_ID = '00000000-0000-4000-8000-00000000f02d';
const TASK_ID = '00000000-0000-4000-8000-00000000e301';

// The stand-in lists the folder as it is; the secrets and dependencies are among its entries.
const folder = scratchFolder('tarnwey-mentions-');
for (const path of ['src/main.ts', 'src/util.ts', 'src/.env.local', 'src/server.pem', 'src/node_modules/left-pad/index.js', '.env.local', 'node_modules/left-pad/index.js']) {
  mkdirSync(dirname(join(folder, path)), { recursive: true });
  writeFileSync(join(folder, path), 'x\n');
}

const task = {
  id: TASK_ID, title: 'Build the service', description: 'Build the service', criteria: '', state: 'review', version: 1, sessionID: 'ses_e2e', runAfter: 1,
  messages: [{ id: 'm0', role: 'user', text: 'Build the service', requestID: '', inputFiles: [], truncated: false }],
  approvals: [], questions: [], creatorID: ann.id, assigneeID: ann.id, approverID: ann.id, approvalMode: 'ask', model: null,
  reasoningEffort: null, projectID: PROJECT_ID, inputFiles: [], artifacts: [], error: null, createdAt: at, updatedAt: at,
};

test.describe.configure({ timeout: 60_000 });
test.use({ scenario: { seed: 'empty', users: [ann], records: { projects: [{ id: PROJECT_ID, name: 'service', directory: folder }], tasks: [task] } } });

const composer = (page: Page) => page.getByRole('textbox', { name: '会话消息' });
const fileMenu = (page: Page) => page.getByRole('dialog', { name: '工作区文件补全' });
const listed = (page: Page) => fileMenu(page).getByRole('option').locator('small');

test('"@" with a folder path lists that folder without its secret files', async ({ page }) => {
  await page.goto('/');
  await openConversation(page, 'Build the service');
  await composer(page).click();
  await page.keyboard.type('look at @src/');
  await expect(fileMenu(page)).toBeVisible();
  await expect(listed(page)).toHaveText(['src/main.ts', 'src/util.ts']);

  // A search that only dependencies and secrets match lists nothing.
  await composer(page).fill('');
  await page.keyboard.type('@left-pad');
  await expect(fileMenu(page).getByText('当前工作区没有匹配的文件')).toBeVisible();
  await composer(page).fill('');
  await page.keyboard.type('@env');
  await expect(fileMenu(page).getByText('当前工作区没有匹配的文件')).toBeVisible();

  // A listed file becomes a reference of the draft.
  await composer(page).fill('');
  await page.keyboard.type('see @src/ma');
  await expect(listed(page)).toHaveText(['src/main.ts']);
  await page.keyboard.press('Enter');
  await expect(page.locator('.composer-context-chip.is-file')).toContainText('main.ts');
});
