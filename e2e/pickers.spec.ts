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

test('the conversation settings send the chosen place, approval and requirement with the model', async ({ page }) => {
  // Two pickers, a dialog and the created record's round trip: longer than a single step.
  test.setTimeout(60_000);
  const mark = { 'X-Tarnwey-Request': '1' };
  await page.goto('/');
  const local = (await (await page.request.get('/api/bootstrap', { headers: mark })).json()).network.local;

  const modelTrigger = page.getByRole('button', { name: '执行模型', exact: true });
  await modelTrigger.focus();
  await modelTrigger.press('ArrowDown');
  await page.getByRole('combobox', { name: '搜索模型' }).pressSequentially('coder fast');
  await page.getByRole('combobox', { name: '搜索模型' }).press('Enter');
  await expect(modelTrigger).toContainText('Coder Fast');

  await page.getByRole('button', { name: '会话设置' }).click();
  const settings = page.getByRole('dialog', { name: '会话设置' });
  await settings.getByLabel('执行位置').selectOption({ label: '@@ 锁定本机执行' });
  await expect(settings.getByText(`先分析与规划，全部执行锁定在 ${local.name}；仍可查询其他节点的材料。`)).toBeVisible();
  await settings.getByLabel('本机执行审批').selectOption({ label: '帮我批准' });
  await settings.getByLabel('完成要求（可选）').fill('The tests pass');
  await settings.getByRole('button', { name: '完成' }).click();
  await expect(settings).toBeHidden();
  await expect(page.locator('.composer-target-chip')).toContainText(`锁定 ${local.name}`);

  await page.getByRole('textbox', { name: '会话消息' }).fill('Tidy the release notes');
  const created = page.waitForRequest((request) => request.method() === 'POST' && new URL(request.url()).pathname === '/api/workflows');
  await page.getByRole('button', { name: '发送消息' }).click();
  const body = (await created).postDataJSON() as Record<string, unknown>;
  expect(body).toMatchObject({ target: { mode: 'locked', nodeID: local.id }, model: 'tarnwey/coder-fast', approvalMode: 'auto', criteria: 'The tests pass' });
  // The stand-in keeps what was asked for on the created conversation.
  await expect
    .poll(async () => {
      const workflows = (await (await page.request.get('/api/bootstrap', { headers: mark })).json()).workflows as Record<string, unknown>[];
      return workflows.find((workflow) => workflow.title === 'Tidy the release notes');
    })
    .toMatchObject({ target: { mode: 'locked', nodeID: local.id }, model: 'tarnwey/coder-fast', approvalMode: 'auto', criteria: 'The tests pass' });
});
