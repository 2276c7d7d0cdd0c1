// The transcript against the stand-in service: where it opens, when it follows a streamed reply and
// when it leaves the reader alone, what a message may never do, and the answers to approvals.
import type { Page, Request } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';
import { markdownDrawn } from './fixtures/markdown';
import { ann, seededAt as at, taskRecord } from './fixtures/records';

const mark = { 'X-Tarnwey-Request': '1' };
const LONG = '00000000-0000-4000-8000-10e6c0000200';
const LONG_TITLE = 'Release notes, long conversation';


// Each test opens a page on a service of its own; on a loaded machine that alone takes a while.
test.describe.configure({ timeout: 90_000 });

const transcript = (page: Page) => page.locator('#conversation-transcript');
const distanceFromBottom = (page: Page) =>
  transcript(page).evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);

// What the reader sees of the transcript in each frame where its content grew: its distance from
// the bottom once the frame's size observers have run, just before it is painted. Observers run in
// the order they were made, so one made after the transcript's own sees where that one left the
// view. A single read between two frames could land after a streamed part was added to the page
// and before the frame that keeps the bottom, a state no frame ever shows.
interface DrawnFrame {
  distance: number;
  followingActivity: boolean;
}

async function watchDrawnFrames(page: Page) {
  await transcript(page).evaluate((element) => {
    const frames: DrawnFrame[] = [];
    (window as unknown as { drawnFrames: DrawnFrame[] }).drawnFrames = frames;
    new ResizeObserver(() =>
      frames.push({
        distance: element.scrollHeight - element.scrollTop - element.clientHeight,
        followingActivity: element.getAttribute('data-activity-follow') === 'true',
      }),
    ).observe(element.querySelector('.transcript-content')!);
  });
}

/** The frames drawn since the last call. */
const drawnFrames = (page: Page) => page.evaluate(() => (window as unknown as { drawnFrames: DrawnFrame[] }).drawnFrames.splice(0));

async function open(page: Page, title: string) {
  await page.goto('/');
  await openConversation(page, title);
}

test.describe('a long conversation', () => {
  test.use({ scenario: { seed: 'empty', users: [ann], testControl: true, longConversation: { messages: 60 } } });

  test('opens at its latest message and shows a request just sent', async ({ page }) => {
    await open(page, LONG_TITLE);
    await expect(page.locator('[data-message-id="long-59"]')).toBeInViewport();
    await expect(page.locator('[data-message-id="long-0"]')).not.toBeInViewport();
    // A running conversation takes a follow-up after a stop; the request is in view at once.
    await page.getByRole('textbox', { name: '会话消息' }).fill('One more section, please');
    await page.getByRole('button', { name: '发送消息' }).click();
    await expect(page.locator('.chat-message.user').filter({ hasText: 'One more section, please' })).toBeInViewport({ timeout: 15_000 });
  });

  test('messages far above the view are not drawn until the reader scrolls to them', async ({ page }) => {
    await open(page, LONG_TITLE);
    const first = page.locator('[data-message-id="long-0"]');
    const latest = page.locator('[data-message-id="long-59"]');
    await expect(latest).toBeInViewport();
    const drawn = (message: typeof first) => message.evaluate((element) => element.checkVisibility({ contentVisibilityAuto: true }));
    expect(await drawn(first)).toBe(false);
    expect(await drawn(latest)).toBe(true);

    await transcript(page).focus();
    await page.keyboard.press('Home');
    await expect(first).toBeInViewport();
    await expect.poll(() => drawn(first)).toBe(true);
    await expect(first.getByText('Write the release notes')).toBeVisible();
    // The room each run held until it was drawn never leaves a gap between two messages.
    const gaps = await page.locator('.chat-message').evaluateAll((articles) =>
      articles.slice(0, 12).map((article, index, all) => (index === 0 ? 0 : article.getBoundingClientRect().top - all[index - 1]!.getBoundingClientRect().bottom)),
    );
    expect(Math.max(...gaps)).toBeLessThan(80);
  });

  test('a message sent after scrolling up lands in view', async ({ page }) => {
    await open(page, LONG_TITLE);
    await expect(page.locator('[data-message-id="long-59"]')).toBeInViewport();
    await transcript(page).hover();
    await page.mouse.wheel(0, -3000);
    await expect(page.getByRole('button', { name: '回到最新消息' })).toBeVisible();
    await expect(page.locator('[data-message-id="long-59"]')).not.toBeInViewport();
    await page.getByRole('textbox', { name: '会话消息' }).fill('A follow-up from further up');
    await page.getByRole('button', { name: '发送消息' }).click();
    await expect(page.locator('.chat-message.user').filter({ hasText: 'A follow-up from further up' })).toBeInViewport({ timeout: 15_000 });
    await expect(page.getByRole('button', { name: '回到最新消息' })).toBeHidden();
  });

  test('a streamed reply keeps the bottom until a wheel scroll up; "回到最新消息" returns and hides', async ({ page }) => {
    await open(page, LONG_TITLE);
    await expect(page.locator('[data-message-id="long-59"]')).toBeInViewport();
    await watchDrawnFrames(page);
    await page.request.post('/api/test/long-reply', { headers: mark, data: { batches: 150, intervalMs: 200 } });
    const reply = page.locator('.chat-message.assistant').last();
    await expect(reply).toContainText('Part 3');
    await expect(reply).toContainText('Part 10', { timeout: 20_000 });
    const streamed = await drawnFrames(page);
    expect(streamed.length).toBeGreaterThan(3);
    expect(Math.max(...streamed.map((frame) => frame.distance))).toBeLessThan(2);

    await transcript(page).hover();
    await page.mouse.wheel(0, -1500);
    const back = page.getByRole('button', { name: '回到最新消息' });
    await expect(back).toBeVisible();
    const away = await distanceFromBottom(page);
    await expect.poll(() => distanceFromBottom(page), { timeout: 20_000 }).toBeGreaterThan(away + 200);

    await back.click();
    await expect(back).toBeHidden();
    await expect(transcript(page)).toHaveAttribute('data-activity-follow', 'true');
    // The frames drawn since the return (it asked to follow the activity), as the reply grows on.
    const returned: DrawnFrame[] = [];
    await expect
      .poll(async () => {
        returned.push(...(await drawnFrames(page)).filter((frame) => frame.followingActivity));
        return returned.length;
      }, { timeout: 20_000 })
      .toBeGreaterThan(3);
    expect(Math.max(...returned.map((frame) => frame.distance))).toBeLessThan(2);
  });

  test('a long streamed reply keeps only what is near the view in the page, each part leaving with its room kept', async ({ page }) => {
    await open(page, LONG_TITLE);
    await expect(page.locator('[data-message-id="long-59"]')).toBeInViewport();
    await watchDrawnFrames(page);
    await page.request.post('/api/test/long-reply', { headers: mark, data: { replyBytes: 120_000, batches: 60, intervalMs: 50 } });
    const reply = page.locator('.chat-message.assistant').last();
    const opening = reply.locator('.markdown-group').first();
    await expect(opening).toContainText('Part 1: what changed');
    // As the reply grows on, its opening leaves the page, far above the view that follows the reply.
    await expect.poll(() => opening.evaluate((group) => group.childElementCount), { timeout: 30_000 }).toBe(0);
    const streamed = await drawnFrames(page);
    expect(Math.max(...streamed.map((frame) => frame.distance))).toBeLessThan(2);

    const room = await opening.evaluate((group) => group.getBoundingClientRect().height);
    // The reader scrolls up to where the reply opens.
    const above = await opening.evaluate((group) => group.getBoundingClientRect().top - group.closest('#conversation-transcript')!.getBoundingClientRect().top);
    await transcript(page).hover();
    await page.mouse.wheel(0, above);
    await expect(opening).toBeInViewport();
    await expect(opening).toContainText('Part 1: what changed');
    await markdownDrawn(opening);
    const drawn = await opening.evaluate((group) => group.getBoundingClientRect().height);
    expect(Math.abs(drawn - room)).toBeLessThan(2);
  });

  test('a text selection in the transcript stops following until it is cleared', async ({ page }) => {
    await open(page, LONG_TITLE);
    await expect(page.locator('[data-message-id="long-59"]')).toBeInViewport();
    await markdownDrawn(page.locator('[data-message-id="long-59"]'));
    await page.locator('[data-message-id="long-59"] p').first().selectText();
    const back = page.getByRole('button', { name: '回到最新消息' });
    await expect(back).toBeVisible();
    await page.request.post('/api/test/long-reply', { headers: mark, data: { batches: 150, intervalMs: 100 } });
    const reply = page.locator('.chat-message.assistant').last();
    await expect(reply).toContainText('Part 5');
    expect(await distanceFromBottom(page)).toBeGreaterThan(100);
    await back.click();
    await expect(back).toBeHidden();
    expect(await page.evaluate(() => document.getSelection()?.isCollapsed)).toBe(true);
  });
});

test.describe('a message that tries more than text', () => {
  const text = [
    'Before <script>window.__ran = "script"</script> after',
    '',
    '![chart](http://127.0.0.1:9/chart.png)',
    '',
    '[run me](javascript:window.__ran="link") and [docs](https://example.invalid/docs)',
  ].join('\n');
  const hostile = taskRecord('6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e11', 'Hostile reply', {
    messages: [
      { id: 'u', role: 'user', text: 'Hostile reply', requestID: '', inputFiles: [], truncated: false },
      { id: 'a', role: 'assistant', text, requestID: '', inputFiles: [], truncated: false },
    ],
  });
  test.use({ scenario: { seed: 'empty', users: [ann], records: { tasks: [hostile] } } });

  test('runs and requests nothing', async ({ page, service }) => {
    const foreign: string[] = [];
    page.on('request', (request: Request) => {
      if (!request.url().startsWith(service.url)) foreign.push(request.url());
    });
    await open(page, 'Hostile reply');
    const reply = page.locator('[data-message-id="a"]');
    await expect(reply).toContainText('Before');
    await expect(reply.locator('.markdown-image-label')).toHaveText('chart');
    await reply.getByText('run me').click();
    expect(await page.evaluate(() => (window as { __ran?: string }).__ran)).toBeUndefined();
    await expect(reply.locator('script, img')).toHaveCount(0);
    await expect(reply.getByRole('link')).toHaveAttribute('rel', 'noopener noreferrer');
    expect(foreign.filter((url) => !url.startsWith('data:'))).toEqual([]);
  });
});

test.describe('approvals', () => {
  const waiting = taskRecord('6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e12', 'Needs approval', {
    state: 'waiting_approval',
    approvals: [{ id: 'ap-1', permission: 'bash', metadata: { command: 'npm test' } }],
  });
  const remote = {
    id: '6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e13', title: 'Remote review', description: 'Remote review', direction: 'outgoing',
    status: 'accepted', executionState: 'waiting_approval', executionSequence: 4, ownerNodeID: null,
    targetNodeID: 'PeerPeerPeerPeerPeerPeerPeer0001', remoteApprovals: [{ id: 'rap-1', permission: 'edit', patterns: ['src/**'] }],
    remoteQuestions: [], remoteArtifacts: [], controlPending: false, createdAt: at, updatedAt: at,
  };
  test.use({ scenario: { seed: 'empty', users: [ann], engine: { stepDelayMs: 400 }, records: { tasks: [waiting], network: { remoteTasks: [remote] } } } });

  test('"仅本次允许" reaches the service and the card leaves with the next snapshot', async ({ page }) => {
    await open(page, 'Needs approval');
    const card = page.getByRole('region', { name: '需要你的批准' });
    await expect(card).toContainText('npm test');
    const answered = page.waitForRequest((request) => request.url().endsWith('/api/tasks/6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e12/permissions/ap-1'));
    await card.getByRole('button', { name: '仅本次允许' }).click();
    expect((await answered).postDataJSON()).toEqual({ reply: 'once' });
    await expect(card).toHaveCount(0);
  });

  test('a remote approval sends the current execution sequence', async ({ page }) => {
    await open(page, 'Remote review');
    const card = page.getByRole('region', { name: '需要你的批准' });
    const sent = page.waitForRequest((request) => request.url().endsWith(`/api/network/tasks/${remote.id}/control`));
    await card.getByRole('button', { name: '拒绝' }).click();
    expect((await sent).postDataJSON()).toEqual({
      expectedExecutionSequence: 4,
      action: { kind: 'permission', requestID: 'rap-1', reply: 'reject' },
      confirmed: true,
    });
    await expect(card).toHaveCount(0);
  });
});

test.describe('capturing a reply as knowledge', () => {
  const answered = taskRecord('6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e21', 'Release checklist', {
    messages: [
      { id: 'u', role: 'user', text: 'Release checklist', requestID: '', inputFiles: [], truncated: false },
      { id: 'a', role: 'assistant', text: 'Tag the release only after every test passes.', requestID: '', inputFiles: [], truncated: false },
    ],
  });
  test.use({ scenario: { seed: 'empty', users: [ann], records: { tasks: [answered] } } });

  test('a chat message is saved as a project Wiki entry', async ({ page }) => {
    await open(page, 'Release checklist');
    // The actions row follows its message.
    const actions = page.locator('[data-message-id="a"] + .message-actions');
    await actions.getByRole('button', { name: '存为项目 Wiki' }).click();
    const dialog = page.getByRole('dialog', { name: '存为项目 Wiki' });
    await expect(dialog.getByRole('textbox', { name: /^记忆正文/ })).toHaveValue(/Tag the release only after every test passes\./);
    await dialog.getByRole('button', { name: '保存为私有 Wiki' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.getByText('项目 Wiki 已保存，当前仅本机私有。')).toBeVisible();
  });
});
