// Content from the service that tries to blank or freeze the page: deeply nested markdown streamed
// into an open conversation and a reply holding a table of thousands of rows; and a page load
// under the content security policy as served.

import { expect, test } from './fixtures';
import { scrollThroughTranscript } from './fixtures/markdown';
import { ann } from './fixtures/records';
import { openStreamedConversation as openConversation, streamedScenario, streamedTask as task, streamReply } from './fixtures/streamed-reply';

test.use({ scenario: streamedScenario });
// A fresh service a test and a large reply; on a loaded machine that takes a while.
test.describe.configure({ timeout: 180_000 });

test('a plain load, and opening the model views, make the content security policy report nothing', async ({ page }) => {
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { violations: string[] }).violations = seen;
    document.addEventListener('securitypolicyviolation', (event) => seen.push(`${event.effectiveDirective} ${event.blockedURI}`));
  });
  const reply = await page.goto('/');
  expect(reply?.headers()['content-security-policy']).toMatch(/script-src 'self'/);
  await expect(page.getByRole('button', { name: `${task.title} · ` })).toBeVisible();
  await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
  expect(await page.evaluate(() => (window as unknown as { violations: string[] }).violations)).toEqual([]);
  // The schema library loads with the model views: opening one makes no report either.
  await page.getByRole('button', { name: '模型连接' }).click();
  await expect(page.getByRole('dialog', { name: '模型连接' })).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { violations: string[] }).violations)).toEqual([]);

  // The listener does see a violation: an inline script the policy refuses is reported.
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.ranInline = true';
    document.head.append(script);
  });
  await expect.poll(() => page.evaluate(() => (window as unknown as { violations: string[] }).violations.length)).toBe(1);
});

test('a deeply nested reply streamed into the open conversation is drawn as text and the window stays', async ({ page }) => {
  await openConversation(page);
  const shapes = [`${'- '.repeat(3_000)}x`, '>'.repeat(5_000), `${'*'.repeat(5_000)}word${'*'.repeat(5_000)}`, `${'> - '.repeat(2_500)}x`];
  const reply = page.locator('[data-message-id="msg-reply"] .markdown-plain');
  for (const shape of shapes) {
    await streamReply(page, shape);
    await expect(reply).toHaveText(shape);
    await expect(page.getByRole('textbox', { name: '会话消息' })).toBeVisible();
    await expect(page.getByRole('button', { name: `${task.title} · ` })).toBeVisible();
  }
});

// The reply is in the records when the page loads (a test message body is kept small): opening the
// conversation draws it.
const columns = Array.from({ length: 12 }, (_, column) => `c${column + 1}`);
const ROWS = 5_000;
// The rows one task may draw: the drawing queue's largest step, 5,000 nodes' worth at about 46 a
// row of this table, and the chunk of 25 rows that begins it.
const ROWS_A_TASK = 150;
const tableRows = Array.from({ length: ROWS }, (_, row) => `| ${columns.map((column) => `${column}r${row + 1}`).join(' | ')} |`);
const tableReply = {
  id: 'msg-table',
  role: 'assistant',
  text: `The survey:\n\n${[`| ${columns.join(' | ')} |`, `|${columns.map(() => '---').join('|')}|`, ...tableRows].join('\n')}\n\nEnd of the table.`,
  requestID: '',
  inputFiles: [],
  truncated: false,
};

// Runs in the page before its scripts: the body rows of the table reply each task adds (a mutation
// observer's callback runs once after each task that changed the page), and the long tasks.
function watchTableDrawing() {
  const drawing = { rowsByTask: [] as number[], longTasks: [] as number[] };
  (window as unknown as { tableDrawing: typeof drawing }).tableDrawing = drawing;
  new PerformanceObserver((list) => drawing.longTasks.push(...list.getEntries().map((entry) => Math.round(entry.duration)))).observe({ type: 'longtask' });
  // A table of rows or a row group added whole, or rows added to one (the element itself counts for `closest`).
  const inTable = (node: Node): node is Element => node instanceof Element && node.closest('[data-message-id="msg-table"] .markdown-table') !== null;
  new MutationObserver((records) => {
    let rows = 0;
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (!inTable(node)) continue;
        rows += node.tagName === 'TR' ? Number(node.closest('tbody') !== null) : node.querySelectorAll('tbody tr').length;
      }
    }
    if (rows > 0) drawing.rowsByTask.push(rows);
  }).observe(document, { childList: true, subtree: true });
}

test.describe('a reply with a large table', () => {
  // Drawing 5,000 rows a chunk a frame takes minutes on a machine loaded several times over.
  test.describe.configure({ timeout: 360_000 });
  test.use({
    scenario: { seed: 'empty', users: [ann], records: { tasks: [{ ...task, state: 'review', messages: [...task.messages, tableReply] }] } },
  });

  // How long each task takes is measured by the benchmark bench/web-large-table.mjs, which reports
  // the longest: on a shared machine a time limit here would fail by chance. This test holds what
  // keeps every task short: the rows are parsed off the page's thread and drawn a chunk a task.
  test('is parsed off the page and drawn a chunk a task, a window at a time, as one scrollable table', async ({ page }, testInfo) => {
    await page.addInitScript(watchTableDrawing);
    await page.goto('/');
    await page.getByRole('button', { name: `${task.title} · ` }).click();
    const drawn = page.locator('[data-message-id="msg-table"] .markdown-table');
    await expect(drawn.locator('[data-markdown-pending]')).toHaveCount(0, { timeout: 330_000 });
    await expect(drawn).not.toHaveAttribute('data-markdown-pending', { timeout: 330_000 });
    // Only the rows near the view are drawn; the table says how many it has.
    expect(await drawn.locator('tbody tr').count()).toBeLessThan(ROWS / 2);
    await expect(drawn.getByRole('table')).toHaveAttribute('aria-rowcount', String(ROWS + 1));
    // Scrolled through, the rest are drawn as they come near the view.
    await scrollThroughTranscript(page);
    await expect(drawn.locator('tbody tr')).toHaveCount(ROWS, { timeout: 60_000 });
    await expect(drawn).toHaveCount(1);
    await expect(drawn).toHaveAttribute('role', 'region');
    await expect(drawn).toHaveAttribute('tabindex', '0');
    await expect(drawn.locator('thead th')).toHaveCount(12);
    await expect(drawn.locator('tbody tr').first()).toHaveText(columns.map((column) => `${column}r1`).join(''));
    await expect(drawn.locator('tbody tr').last()).toHaveText(columns.map((column) => `${column}r${ROWS}`).join(''));
    await expect(page.locator('[data-message-id="msg-table"]')).toContainText('End of the table.');
    await expect(page.getByRole('textbox', { name: '会话消息' })).toBeVisible();

    const drawing = await page.evaluate(() => (window as unknown as { tableDrawing: { rowsByTask: number[]; longTasks: number[] } }).tableDrawing);
    expect(drawing.rowsByTask.reduce((sum, rows) => sum + rows, 0)).toBe(ROWS);
    expect(Math.max(...drawing.rowsByTask)).toBeLessThanOrEqual(ROWS_A_TASK);
    expect(drawing.rowsByTask.length).toBeGreaterThanOrEqual(ROWS / ROWS_A_TASK);
    // The rows were parsed by the markdown worker, not on the page's thread.
    const scripts = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
    expect(scripts.some((name) => /\/markdown-parse\.worker-[\w-]+\.js$/.test(name))).toBe(true);
    // Each chunk after the first is a table of its own, laid out fixed with the widths the head and
    // first chunk took: adding one lays out only itself. The columns line up from the first row to the last.
    const pieces = drawn.locator('table');
    await expect(pieces).toHaveCount(ROWS / 25);
    await expect(pieces.locator('col')).toHaveCount((ROWS / 25) * 12);
    const cellBoxes = (row: number) =>
      drawn.locator('tbody tr').nth(row).evaluate((tr) => [...(tr as HTMLTableRowElement).cells].map((cell) => {
        const box = cell.getBoundingClientRect();
        return [box.left, box.width];
      }));
    const firstRow = await cellBoxes(0);
    expect(firstRow).toHaveLength(12);
    for (const row of [24, 25, 2_500, ROWS - 1]) expect(await cellBoxes(row)).toEqual(firstRow);
    const fixed = await pieces.evaluateAll((tables) => tables.map((table) => [getComputedStyle(table).tableLayout, getComputedStyle(table).borderCollapse].join(' ')));
    // A row group added lays out only itself: collapsed borders would be worked out again over every
    // row drawn so far.
    expect(new Set(fixed)).toEqual(new Set(['fixed separate']));
    // One table to assistive technology, with every row drawn, as Chromium's own tree has it.
    const accessibility = await page.context().newCDPSession(page);
    const { result } = await accessibility.send('Runtime.evaluate', { expression: `document.querySelector('[data-message-id="msg-table"] .markdown-table')` });
    const { node: region } = await accessibility.send('DOM.describeNode', { objectId: result.objectId! });
    const rolesInRegion = async (role: string) => (await accessibility.send('Accessibility.queryAXTree', { backendNodeId: region.backendNodeId, role })).nodes.length;
    expect(await rolesInRegion('table')).toBe(1);
    expect(await rolesInRegion('row')).toBe(ROWS + 1);
    expect(await rolesInRegion('columnheader')).toBe(12);
    expect(await rolesInRegion('cell')).toBe(ROWS * 12);
    await expect(drawn.getByRole('table')).toHaveCount(1);
    testInfo.annotations.push({ type: 'long tasks (ms)', description: drawing.longTasks.join(', ') || 'none' });
  });
});
