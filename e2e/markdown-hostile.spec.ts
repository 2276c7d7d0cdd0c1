// Replies that nest deep behind a block the parser reads differently from a quick look (a fence it
// does not open, a fence its list item closes, fence marks inside HTML), streamed into the open
// conversation; ordinary deep code beside them; paragraphs whose parse grows with the square of
// their length, opened while the page is clicked; a search hit deep in a long reply; and a megabyte
// of plain text. How long any task takes is measured by bench/web-markdown-hostile.mjs: here the
// structure that keeps each task short is held, as a time limit on a shared machine would fail by
// chance, and the page's answer to a click within 200 ms.

import { expect, test } from './fixtures';
import { markdownDrawn, scrollThroughTranscript } from './fixtures/markdown';
import { ann } from './fixtures/records';
import { openStreamedConversation as openConversation, streamedScenario, streamedTask as task, streamReply } from './fixtures/streamed-reply';

const reply = '[data-message-id="msg-reply"]';
/** The most elements one inside another that the page draws (the markdown path's depth limit). */
const DEPTH_LIMIT = 256;

test.use({ scenario: streamedScenario });
test.describe.configure({ timeout: 180_000 });

const hostileHeads: [string, string][] = [
  ['a backtick fence whose info string holds a backtick', '```a`\n'],
  ['a fence that its list item closes', '- a\n\n  ```\nb\n\n'],
  ['fence marks inside an HTML block', '<pre>\n```\n</pre>\n\n'],
];

for (const [shape, head] of hostileHeads) {
  test(`a list 3,000 deep after ${shape}, streamed in, is drawn no deeper than the page draws at every step`, async ({ page }) => {
    await openConversation(page);
    for (const depth of [500, 1_000, 2_000, 3_000]) {
      // Each version ends in its own mark, which its text and its tree both show: the wait for the
      // drawing starts once this version is in the page, not while the one before still shows (it
      // stays while the new one's parse is out, which on a busy machine takes seconds).
      const text = `${head}${'- '.repeat(depth)}x${depth}`;
      await streamReply(page, text);
      await expect(page.locator(reply)).toContainText(`x${depth}`, { timeout: 30_000 });
      await markdownDrawn(page.locator(reply));
      // Its block drawn from its tree, or, when its parse did not end in time, as its text; the
      // blocks before it drawn from theirs (raw HTML draws nothing).
      const plain = await page.locator(`${reply} .markdown-plain`).count();
      if (plain > 0) await expect(page.locator(`${reply} .markdown-plain`)).toHaveText(new RegExp(`(- ){${depth}}x${depth}$`));
      else {
        const deepest = await page.locator(`${reply} .message-markdown`).evaluate((markdown) => {
          let most = 0;
          for (const element of markdown.querySelectorAll('*')) {
            let depth = 0;
            for (let at: Element | null = element; at && at !== markdown; at = at.parentElement) depth += 1;
            most = Math.max(most, depth);
          }
          return most;
        });
        // The group around the blocks and the elements a drawn tree's components add are extra.
        expect(deepest).toBeLessThanOrEqual(DEPTH_LIMIT + 4);
        await expect(page.locator(`${reply} .message-markdown`)).not.toContainText('- -');
      }
      await expect(page.getByRole('textbox', { name: '会话消息' })).toBeEditable();
    }
  });
}

test('deeply indented code and deep JSON in fences stay drawn as code', async ({ page }) => {
  await openConversation(page);
  // 48 levels, 96 columns in at the deepest; a test message's body is kept under 16 KB.
  const json = JSON.stringify(Array.from({ length: 24 }).reduce<unknown>((inner, _, level) => ({ [`k${level}`]: [inner] }), 'leaf'), null, 2);
  const html = Array.from({ length: 36 }, (_, level) => `${'  '.repeat(level)}<div class="level-${level}">`).join('\n');
  const banner = `/${'*'.repeat(70)}\n * Section\n ${'*'.repeat(70)}/`;
  await streamReply(page, `\`\`\`json\n${json}\n\`\`\`\n\n\`\`\`html\n${html}\n\`\`\`\n\n\`\`\`c\n${banner}\n\`\`\``);
  await expect(page.locator(`${reply} .markdown-code pre`)).toHaveCount(3);
  await expect(page.locator(`${reply} .markdown-plain`)).toHaveCount(0);
  await expect(page.locator(`${reply} .markdown-code pre`).first()).toContainText('"k0"');
});

// Runs in the page before its scripts: the characters of the reply each task draws (a mutation
// observer's callback runs once after each task that changed the page).
function watchReplyDrawing() {
  const drawing = { charactersByTask: [] as number[] };
  (window as unknown as { replyDrawing: typeof drawing }).replyDrawing = drawing;
  const inReply = (node: Node) => {
    const element = node instanceof Element ? node : node.parentElement;
    return element?.closest('[data-message-id="msg-reply"] .message-markdown:not(.message-markdown-pending)') != null;
  };
  new MutationObserver((records) => {
    let characters = 0;
    for (const record of records) for (const node of record.addedNodes) if (inReply(node)) characters += node.textContent?.length ?? 0;
    if (characters > 0) drawing.charactersByTask.push(characters);
  }).observe(document, { childList: true, subtree: true });
}

const word = (index: number) => ['tide', 'moss', 'lantern', 'oak', 'river', 'stone'][index % 6]!;
// Ends in a word of its own, so that the drawing's end can be seen.
const words = (count: number, lineEvery: number) => `${Array.from({ length: count }, (_, index) => `${word(index)}${(index + 1) % lineEvery === 0 ? '\n' : ' '}`).join('')}Omega`;
// One paragraph is one block, drawn whole; many are drawn in windows, a part once the reader comes near.
const plainReplies: [string, string, boolean][] = [
  ['one paragraph', words(210_000, 15), false],
  ['many paragraphs', words(210_000, 15).replaceAll(/(\n[^\n]*){4}\n/g, '$&\n'), true],
];

// The reply is in the records when the page loads (a streamed test message is kept small): opening
// the conversation draws it.
for (const [shape, text, windowed] of plainReplies) {
  test.describe(`a megabyte of plain text in ${shape}`, () => {
    const message = { id: 'msg-reply', role: 'assistant', text, requestID: '', inputFiles: [], truncated: false };
    test.use({ scenario: { seed: 'empty', users: [ann], records: { tasks: [{ ...task, state: 'review', messages: [...task.messages, message] }] } } });

    test('is drawn whole, a step at a time', async ({ page }) => {
      expect(text.length).toBeGreaterThan(1_000_000);
      await page.addInitScript(watchReplyDrawing);
      await page.goto('/');
      await page.getByRole('button', { name: `${task.title} · ` }).click();
      await expect(page.locator(`${reply} .message-markdown:not(.message-markdown-pending)`)).toContainText('Omega', { timeout: 150_000 });
      await markdownDrawn(page.locator(reply));
      if (windowed) await scrollThroughTranscript(page);
      const letters = (of: string) => of.replaceAll(/\s/g, '').length;
      await expect.poll(async () => letters(await page.locator(`${reply} .message-markdown`).evaluate((node) => node.textContent ?? '')), { timeout: 60_000 }).toBe(letters(text));
      const drawing = await page.evaluate(() => (window as unknown as { replyDrawing: { charactersByTask: number[] } }).replyDrawing);
      // No task drew more than the drawing queue's largest step: 5,000 nodes' worth, 8 characters
      // of text a node, and the one group or piece of about 16,000 characters that begins it.
      expect(Math.max(...drawing.charactersByTask)).toBeLessThanOrEqual(60_000);
      expect(drawing.charactersByTask.length).toBeGreaterThanOrEqual(17);
    });
  });
}

// Runs in the page before its scripts: how long each pointer press waited for the page's thread.
function watchInputDelay() {
  const delays: number[] = [];
  (window as unknown as { inputDelays: number[] }).inputDelays = delays;
  addEventListener('pointerdown', (event) => delays.push(performance.now() - event.timeStamp), true);
}

const storedReply = (text: string) => ({
  seed: 'empty',
  users: [ann],
  records: { tasks: [{ ...task, state: 'review', messages: [...task.messages, { id: 'msg-reply', role: 'assistant', text, requestID: '', inputFiles: [], truncated: false }] }] },
});

// 144 KB each: closers that find no opener, for which the parser looks back over every earlier mark.
const count = 48_000;
const slowReplies: [string, string][] = [
  ['closing stars', 'a* '.repeat(count)],
  ['closing brackets', 'a] '.repeat(count)],
  ['openers before closers of another mark', `${'*a '.repeat(count / 2)}x${' a_'.repeat(count / 2)}`],
  ['closing tildes', 'a~ '.repeat(count)],
];

for (const [shape, text] of slowReplies) {
  test.describe(`a stored reply of ${shape}`, () => {
    test.use({ scenario: storedReply(text) });

    test('is drawn as its text while the page answers each click within 200 ms', async ({ page }) => {
      await page.addInitScript(watchInputDelay);
      await page.goto('/');
      const composer = page.getByRole('textbox', { name: '会话消息' });
      await page.getByRole('button', { name: `${task.title} · ` }).click();
      // Drawn as its text at once, while its parse runs on the markdown thread.
      await expect.poll(() => page.locator(`${reply} .markdown-plain`).evaluate((node) => node.textContent), { timeout: 30_000 }).toBe(text);
      const box = (await composer.boundingBox())!;
      await page.evaluate(() => ((window as unknown as { inputDelays: number[] }).inputDelays.length = 0));
      // Clicks while the parse runs, until past its deadline and the thread's new start.
      for (let click = 0; click < 12; click += 1) {
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        await page.waitForTimeout(300);
      }
      await expect(composer).toBeFocused();
      await expect(page.locator(`${reply} .markdown-plain`)).toHaveText(text);
      const delays = await page.evaluate(() => (window as unknown as { inputDelays: number[] }).inputDelays);
      expect(delays).toHaveLength(12);
      expect(Math.max(...delays)).toBeLessThan(200);
    });
  });
}

test.describe('a search hit at the end of a long reply', () => {
  // About 200 KB of formatted paragraphs, the hit in the last.
  const paragraph = (index: number) => `Paragraph ${index} of the **release notes**, with *emphasis* and \`code\`. ${'The checklist keeps growing with every sprint. '.repeat(40)}`;
  const text = `${Array.from({ length: 100 }, (_, index) => paragraph(index)).join('\n\n')}\n\nThe zebracrossing clause closes the notes.`;
  test.use({ scenario: storedReply(text) });

  test('opens the reply drawn up to the hit, with the hit in view', async ({ page }) => {
    expect(text.length).toBeGreaterThan(190_000);
    await page.goto('/');
    await page.getByRole('searchbox', { name: '搜索会话' }).fill('zebracrossing');
    await page.getByRole('button', { name: `查看 ${task.title} 中的匹配内容` }).click();
    const hit = page.locator('#conversation-transcript .search-current mark.search-highlight').first();
    // Up to a few seconds on a busy machine: the reply is drawn a step a frame and parsed block by block.
    await expect(hit).toHaveText('zebracrossing', { timeout: 30_000 });
    await expect(hit).toBeInViewport();
    // What lies around it is drawn from its trees, and drawing it moved nothing.
    await markdownDrawn(page.locator(reply));
    await expect(page.locator(`${reply} p`, { hasText: 'Paragraph 99 of the' }).locator('strong')).toHaveText('release notes');
    await expect(hit).toBeInViewport();
  });
});
