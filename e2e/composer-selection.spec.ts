// The composer's quote card is text the reader can select, as anywhere else on the page: a drag
// across it selects it, and only a press on the composer's own padding moves the caret.
import { expect, test } from './fixtures';
import { markdownDrawn } from './fixtures/markdown';
import { ann, taskRecord } from './fixtures/records';

const id = '00000000-0000-4000-8000-00000000e301';
const passage = 'Freeze the branch on Thursday and tag the build';
const answered = taskRecord(id, 'Release plan', {
  messages: [
    { id: `${id}-0`, role: 'user', text: 'Release plan', requestID: '', inputFiles: [], truncated: false },
    { id: `${id}-1`, role: 'assistant', text: passage, requestID: '', inputFiles: [], truncated: false },
  ],
});

test.use({ scenario: { seed: 'empty', users: [ann], records: { tasks: [answered] } } });

test("a drag across the quote card's text selects it", async ({ page }) => {
  await page.goto('/');
  await page.locator('.conversation-row').filter({ hasText: 'Release plan' }).click();
  await page.locator('.message-actions.assistant').getByRole('button', { name: '引用这条消息' }).click();
  const card = page.locator('.composer-area').getByRole('complementary', { name: '待发送的引用' });
  await markdownDrawn(card);
  const text = card.getByText(passage);
  const box = (await text.boundingBox())!;
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 2, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  expect(await page.evaluate(() => document.getSelection()?.toString() ?? '')).toContain('branch on Thursday');
});
