// The composer's model and reasoning pickers against the stand-in service, by keyboard alone: the
// chosen model and level go out with the new conversation.
import { expect, test } from './fixtures';

test('the model and reasoning level chosen by keys reach the new conversation', async ({ page }) => {
  await page.goto('/');
  const modelTrigger = page.getByRole('button', { name: '执行模型', exact: true });
  await modelTrigger.focus();
  await modelTrigger.press('ArrowDown');
  const search = page.getByRole('combobox', { name: '搜索模型' });
  await expect(search).toBeFocused();
  await search.pressSequentially('long reader');
  await expect(page.getByRole('treeitem', { name: /Long Reader/ })).toContainText('1M');
  await search.press('Enter');
  await expect(modelTrigger).toContainText('Long Reader · OpenLab');
  await expect(modelTrigger).toBeFocused();

  const levelTrigger = page.getByRole('button', { name: '思考等级：自动（模型默认）' });
  await levelTrigger.focus();
  await levelTrigger.press('End');
  const list = page.getByRole('listbox', { name: '思考等级' });
  await expect(list).toBeFocused();
  await list.press('ArrowUp');
  await list.press('Enter');
  await expect(page.getByRole('button', { name: '思考等级：高' })).toBeFocused();

  await page.getByRole('textbox', { name: '会话消息' }).fill('Summarise the open issues');
  const created = page.waitForRequest((request) => request.method() === 'POST' && new URL(request.url()).pathname === '/api/workflows');
  await page.getByRole('button', { name: '发送消息' }).click();
  const body = (await created).postDataJSON() as Record<string, unknown>;
  expect(body).toMatchObject({ model: 'openlab/long-reader', reasoningEffort: 'high', target: { mode: 'automatic' }, approvalMode: 'ask' });
});
