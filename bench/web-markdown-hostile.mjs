// Replies that would hold the page while they are parsed: a list 3,000 deep behind a fence the
// parser does not open ("```a`"), a fence its list item closes, and fence marks inside HTML, each
// streamed into the open conversation in 30 deltas, one every 50 ms, against an ordinary reply of the
// same size streamed the same way; and a megabyte of plain text (210,000 words, in one paragraph and
// in paragraphs of five lines) opened from the records, against 32 KB of the same text.
//
// A stored reply counts as drawn once nothing in it is pending; its letters are checked after the
// measurement, once the transcript has been scrolled through (a long reply is drawn in windows), as
// reading a megabyte's text is itself a long task.
// Absolute times are reported, never asserted; the target is no single task over 200 ms. The long
// tasks the page observes (wall time) and a trace's CPU time of the longest task are printed, with
// the load average. The ratios of the longest tasks (hostile stream against the ordinary one, a
// megabyte against 32 KB) are printed last.
// With --shapes, it streams and opens a reply of each shape whose parse grows with the square of
// its length (closers that find no opener: "a* ", "a] ", "*a " before " a_", "a~ "), of lists and
// quotes 3,000 deep and of 5,000 nested emphasis marks and brackets, each repeated to the size
// given (1 MB unless told), against a paragraph of ordinary text of the same size; a page that
// parses on its own thread is held for minutes by a megabyte of them, so compare it at a small size.
//   npm run build:web && node bench/web-markdown-hostile.mjs [dist directory] [--shapes [bytes]]
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser, signedInPage, taskParts, traceMainThreadTasks, watchLongTasks } from './page-clock.mjs';

const TITLE = 'Summarise the survey';
const TASK_ID = '6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e38';
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distArgument = process.argv[2]?.startsWith('--') ? undefined : process.argv[2];
const distDir = resolve(distArgument ?? join(import.meta.dirname, '..', 'dist'));
const shapesAt = process.argv.indexOf('--shapes');
const shapeBytes = shapesAt < 0 ? 0 : Number(process.argv[shapesAt + 1]) || 1_000_000;
const at = '2025-06-01T08:00:00.000Z';
const mark = { 'X-Tarnwey-Request': '1' };
const REPLY = '[data-message-id="msg-reply"] .message-markdown:not(.message-markdown-pending)';

function taskWith(messages, state) {
  return {
    id: TASK_ID, title: TITLE, description: TITLE, criteria: '', state, version: 1,
    sessionID: 'ses_bench', runAfter: 1, approvals: [], questions: [], creatorID: owner.id, assigneeID: owner.id,
    approverID: owner.id, approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [],
    artifacts: [], error: null, createdAt: at, updatedAt: at,
    messages: [{ id: 'msg-user', role: 'user', text: TITLE, requestID: '', inputFiles: [], truncated: false }, ...messages],
  };
}

const word = (index) => ['tide', 'moss', 'lantern', 'oak', 'river', 'stone'][index % 6];
const words = (count, lineEvery) => `${Array.from({ length: count }, (_, index) => `${word(index)}${(index + 1) % lineEvery === 0 ? '\n' : ' '}`).join('')}Omega`;
const paragraphs = (text) => text.replaceAll(/(\n[^\n]*){4}\n/g, '$&\n');

async function withPage(browser, root, name, tasks, run) {
  const service = await startServer({ dataDir: join(root, name), distDir, scenario: { seed: 'empty', users: [owner], records: { tasks }, testControl: true } });
  const { context, page } = await signedInPage(browser, service, owner);
  try {
    await page.goto('/');
    await page.getByRole('button', { name: `${TITLE} · ` }).click();
    return await run(page);
  } finally {
    await context.close();
    await service.close();
  }
}

/** The long tasks and the traced longest task while `work` runs and its result is drawn. */
async function measured(browser, page, work) {
  const longTasks = await watchLongTasks(page);
  const trace = await traceMainThreadTasks(browser, page);
  const load = loadavg()[0];
  const started = Date.now();
  await work();
  const drawnAfter = Date.now() - started;
  const tasks = await longTasks.take();
  const [longest] = await trace.stop();
  return { drawnAfter, tasks, longest: Math.max(0, ...tasks), cpu: longest?.cpu ?? 0, parts: longest ? taskParts(longest) : '', load: [load, loadavg()[0]] };
}

/**
 * The letters of a text, but for the marks given: where a reply's marks are markup once parsed (and
 * its text while they are not), its letters are counted without them, in the text and on the page.
 */
const letterCount = (text, marks = '') => [...text].filter((character) => !/\s/.test(character) && !marks.includes(character)).length;

/**
 * Streams the text's growing prefixes (30, 50 ms apart) and waits until the whole is drawn; `hidden`
 * is what of it the page does not draw (raw HTML), and `marks` what it may draw as markup.
 */
function streamed(browser, root, name, prefixes, hidden = '', marks = '') {
  return withPage(browser, root, name, [taskWith([], 'running')], async (page) => {
    await page.locator('[data-testid="live-connection"][data-online="true"]').waitFor();
    // A first reply loads the renderer.
    await page.request.post('/api/test/task-message', { headers: mark, data: { taskID: TASK_ID, message: { id: 'msg-reply', text: 'Loading' } } });
    await page.locator(REPLY).waitFor();
    return measured(browser, page, async () => {
      for (const text of prefixes) {
        await page.request.post('/api/test/task-message', { headers: mark, data: { taskID: TASK_ID, message: { id: 'msg-reply', text } } });
        await page.waitForTimeout(50);
      }
      const last = prefixes.at(-1);
      const letters = letterCount(last, marks) - letterCount(hidden, marks);
      const given = Date.now() + 600_000;
      while (letterCount(await page.evaluate((selector) => document.querySelector(selector)?.textContent ?? '', REPLY), marks) < letters) {
        if (Date.now() > given) throw new Error(`${name}: not drawn after 600 s`);
        await page.waitForTimeout(250);
      }
    });
  });
}

const PENDING = '[data-markdown-pending], .message-markdown-pending, .message-markdown[aria-busy="true"]';

/**
 * Scrolls the transcript with the wheel from its top to its end a view at a time, as a reader does
 * (which also stops it following its end), each time once the scroll has come to rest and nothing
 * waits: a long reply is drawn in windows, a part of it once the reader comes near.
 */
async function scrolledThrough(page) {
  const transcript = page.locator('#conversation-transcript');
  await transcript.hover();
  const { scrollHeight, clientHeight } = await transcript.evaluate((element) => ({ scrollHeight: element.scrollHeight, clientHeight: element.clientHeight }));
  const settled = async () => {
    for (let last = -1, now = await transcript.evaluate((element) => element.scrollTop); now !== last; now = await transcript.evaluate((element) => element.scrollTop)) {
      last = now;
      // The view's watchers report a scroll in a later frame.
      await page.waitForTimeout(100);
    }
    await page.waitForFunction((pending) => !document.querySelector(pending), PENDING, { timeout: 600_000, polling: 100 });
  };
  await page.mouse.wheel(0, -scrollHeight);
  for (let atEnd = false; !atEnd; ) {
    await settled();
    atEnd = await transcript.evaluate((element) => element.scrollTop + element.clientHeight >= element.scrollHeight - 1);
    await page.mouse.wheel(0, clientHeight);
  }
}

/**
 * Opens the conversation whose reply is the text, waits until the reply is drawn with nothing left
 * pending, then scrolls through it and checks that all of its letters are there (but for `marks`,
 * which it may draw as markup). The wait reads no text: reading a megabyte's text every poll would
 * itself be the page's longest task.
 */
function openedWhole(browser, root, name, text, marks = '') {
  const letters = letterCount(text, marks);
  return withPage(browser, root, name, [taskWith([{ id: 'msg-reply', role: 'assistant', text, requestID: '', inputFiles: [], truncated: false }], 'review')], async (page) => {
    const run = await measured(browser, page, () =>
      page.waitForFunction(([reply, pending]) => document.querySelector(reply) && !document.querySelector(pending), [REPLY, PENDING], { timeout: 600_000, polling: 250 }),
    );
    await scrolledThrough(page);
    const drawn = letterCount(await page.evaluate((reply) => document.querySelector(reply).textContent, REPLY), marks);
    if (drawn < letters) throw new Error(`${name}: ${drawn} of ${letters} letters drawn`);
    return run;
  });
}

const line = (label, run) =>
  `${label} (load ${run.load.map((value) => value.toFixed(1)).join('→')}): drawn ${run.drawnAfter} ms after the first delta or the click, ` +
  `${run.tasks.length} long tasks, longest ${run.longest.toFixed(0)} ms wall (target under 200 ms), traced longest CPU ${run.cpu.toFixed(0)} ms (${run.parts} ms CPU/wall)`;

// Each head, with what of it the page does not draw: raw HTML is left out.
const heads = [
  ['a list after "```a`"', '```a`\n', ''],
  ['a list after a fence its item closes', '- a\n\n  ```\nb\n\n', ''],
  ['a list after fence marks in HTML', '<pre>\n```\n</pre>\n\n', '<pre>\n```\n</pre>'],
];
const growing = (head, unit, steps = 30) => Array.from({ length: steps }, (_, index) => `${head}${unit.repeat(Math.round((3_000 * (index + 1)) / steps))}x`);

// The stand-in's test control takes a body of at most 16 KB: a streamed reply grows to 15,000
// characters, the stored one is opened whole.
const STREAMED_CHARACTERS = 15_000;
const streamedPrefixes = (text) => {
  const end = Math.min(text.length, STREAMED_CHARACTERS);
  return Array.from({ length: 30 }, (_, index) => text.slice(0, Math.round((end * (index + 1)) / 30)));
};

/** The unit repeated (as paragraphs where it stands alone) to about `bytes`. */
const repeated = (unit, bytes) => unit.repeat(Math.max(1, Math.round(bytes / unit.length)));
const shapes = (bytes) => [
  ['closing stars', repeated('a* ', bytes)],
  ['closing brackets', repeated('a] ', bytes)],
  ['openers before closers of another mark', `${repeated('*a ', bytes / 2)}x${repeated(' a_', bytes / 2)}`],
  ['closing tildes', repeated('a~ ', bytes)],
  ['lists 3,000 deep', repeated(`${'- '.repeat(3_000)}x\n\n`, bytes)],
  ['quotes 3,000 deep', repeated(`${'>'.repeat(3_000)} x\n\n`, bytes)],
  // Parsed, its marks are emphasis and only the words are drawn; drawn as text, the marks too.
  ['5,000 nested emphasis marks', repeated(`${'*'.repeat(2_500)}word${'*'.repeat(2_500)}\n\n`, bytes), '*'],
  ['5,000 nested brackets', repeated(`${'['.repeat(2_500)}x${']'.repeat(2_500)}\n\n`, bytes)],
];

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
if (shapeBytes > 0) {
  try {
    const ordinary = words(Math.round(shapeBytes / 5), 1_000_000);
    console.log(line(`ordinary paragraph of ${ordinary.length} characters, opened`, await openedWhole(browser, root, 'ordinary-opened', ordinary)));
    console.log(line('ordinary paragraph, streamed', await streamed(browser, root, 'ordinary-streamed', streamedPrefixes(ordinary))));
    for (const [label, text, marks = ''] of shapes(shapeBytes)) {
      const name = label.replaceAll(/\W+/g, '-');
      console.log(line(`${label}, ${text.length} characters, opened`, await openedWhole(browser, root, `${name}-opened`, text, marks)));
      console.log(line(`${label}, streamed`, await streamed(browser, root, `${name}-streamed`, streamedPrefixes(text), '', marks)));
    }
  } finally {
    await browser.close();
    rmSync(root, { recursive: true, force: true });
  }
  process.exit(0);
}
try {
  const results = [];
  const ordinary = await streamed(browser, root, 'ordinary', growing('', 'ab '));
  console.log(line('ordinary reply of the same size, streamed', ordinary));
  for (const [label, head, hidden] of heads) {
    const run = await streamed(browser, root, label.replaceAll(/\W+/g, '-'), growing(head, '- '), hidden);
    results.push(run);
    console.log(line(`${label}, streamed`, run));
  }
  const small = await openedWhole(browser, root, 'plain-32k', words(6_700, 15));
  console.log(line('32 KB of plain text, opened', small));
  const large = [];
  for (const [label, text] of [['1 MB of plain text in one paragraph', words(210_000, 15)], ['1 MB of plain text in paragraphs', paragraphs(words(210_000, 15))]]) {
    const run = await openedWhole(browser, root, label.replaceAll(/\W+/g, '-'), text);
    large.push(run);
    console.log(line(`${label}, opened`, run));
  }
  const worst = (runs) => Math.max(...runs.map((run) => run.longest));
  console.log(`ratio longest task, hostile streams against the ordinary one: ${(Math.max(50, worst(results)) / Math.max(50, ordinary.longest)).toFixed(2)}; a megabyte against 32 KB: ${(Math.max(50, worst(large)) / Math.max(50, small.longest)).toFixed(2)} (a longest task under 50 ms counts as 50 ms)`);
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
