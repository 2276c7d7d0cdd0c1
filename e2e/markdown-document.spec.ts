// A reply that reads as a document: an HTML comment at its head, links named by references defined
// at its end, and footnotes. It is cut into blocks like any reply and must read as one parse of
// it would: the comment draws nothing, each link leads where its definition says, and the notes
// follow the last block under a heading that only assistive technology reads.

import { expect, test } from './fixtures';
import { markdownDrawn } from './fixtures/markdown';
import { openStreamedConversation, streamedScenario, streamReply } from './fixtures/streamed-reply';

const reply = '[data-message-id="msg-reply"]';

test.use({ scenario: streamedScenario });

test('a document with a comment, link references and footnotes reads as one parse of it', async ({ page }) => {
  await openStreamedConversation(page);
  const sections = Array.from({ length: 40 }, (_, index) => `## Release ${40 - index}\n\nSee the [guide][guide] for release ${40 - index}.`);
  const text = [
    '<!--\nkept for the release tool\n\nnot for readers\n-->',
    '# Changes',
    'Every release is signed.[^signed]',
    ...sections,
    '[guide]: https://example.com/guide "The guide"',
    '[^signed]: With the project key.',
  ].join('\n\n');
  await streamReply(page, text);
  const drawn = page.locator(reply);
  // A heading is there only once the reply is drawn from its trees; until then its text shows.
  await expect(drawn.getByRole('heading', { name: 'Release 40' })).toBeVisible();
  await markdownDrawn(drawn);

  await expect(drawn).not.toContainText('kept for the release tool');
  await expect(drawn.locator('.message-markdown a', { hasText: 'guide' })).toHaveCount(40);
  await expect(drawn.getByText('With the project key.')).toBeAttached();
  // The notes' heading is for assistive technology: it takes no room on the screen.
  const heading = drawn.locator('section[data-footnotes] h2');
  await expect(heading).toHaveCount(1);
  const box = await heading.boundingBox();
  expect(box === null || (box.width <= 1 && box.height <= 1)).toBe(true);
});
