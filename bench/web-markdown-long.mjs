// Long ordinary replies opened from the records: how long until the whole reply is drawn from its
// trees, the page's longest task meanwhile, and how long a click on the composer waits for the
// page's thread while it draws (a click every 300 ms, from the input's time stamp to its handler).
// Rows: 2,500 and 25,000 one-line paragraphs of plain text, 2,500 with a word in emphasis (each
// parsed), a table of 16,667 rows, a 4,000-line C block, a megabyte of quotes 249 deep and a
// megabyte of paragraphs of five lines; real documents: a changelog of about 500 KB that opens with
// an HTML comment and holds link definitions, and a list of 70,000 one-line items; then a conversation
// opened a second after leaving the 25,000 paragraphs mid-drawing, against the same one opened
// fresh.
//
// A long reply is drawn in windows: what is near the view is drawn, and the rest once the reader
// scrolls to it. Two times are reported, from the press that opens the conversation to the frame
// that shows it: until what is in the transcript's view is drawn, and until the whole reply is
// (nothing in it waits: every block has its tree, what is near the view is drawn). A page older
// than the windows draws every part before it stops waiting. The click that opens the conversation
// draws the whole view in a task of its own, also reported apart; the long tasks counted are those
// after it, and the traced longest task (its CPU time) is the longest that is not handling an
// input. Absolute times are reported, never asserted; the targets on a quiet machine: every row
// drawn within 3 s per megabyte, no task over 50 ms, no click waiting over 50 ms, and the C block's
// longest task under 100 ms. The load average is printed with each row. Give another dist
// directory to measure an older page; `--only <words>` runs the rows whose label holds them;
// `--limit <s>` stops waiting for a row after that many seconds (default 180).
//   npm run build:web && node bench/web-markdown-long.mjs [dist directory] [--only 25,000] [--limit 180]
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { BIG, PENDING, SMALL, argument, distDirectory, oneLineParagraphs, owner, taskWith, word } from './long-reply-records.mjs';
import { clickingComposer, launchBenchBrowser, signedInPage, taskParts, traceMainThreadTasks } from './page-clock.mjs';

const distDir = distDirectory();
const only = argument('--only');
const limitMs = Number(argument('--limit') ?? 180) * 1000;

// How long after the list shows the first press comes.
const SETTLE_MS = 1_000;

const reply = (task) => `[data-message-id="${task.id}-reply"] .message-markdown:not(.message-markdown-pending)`;

const words = (count, lineEvery) => `${Array.from({ length: count }, (_, index) => `${word(index)}${(index + 1) % lineEvery === 0 ? '\n' : ' '}`).join('')}Omega`;
// The same with a word in emphasis: no paragraph is plain text, so every one is parsed.
const formattedParagraphs = (count) => Array.from({ length: count }, (_, index) => `Paragraph ${index + 1}: the *${word(index)}* stays.`).join('\n\n');
const table = (rows) => `|n|v|\n|-|-|\n${Array.from({ length: rows }, (_, index) => `|${index % 10}|x|`).join('\n')}`;
const C_LINES = [
  'static int item_count(const struct item *items, size_t count) {',
  '    size_t index = 0; /* the first item that is not empty */',
  '    while (index < count && items[index].size == 0) index += 1;',
  '    return (int)(count - index) + 0x1f; // "counted" items',
];
const cBlock = (lines) => `\`\`\`c\n${Array.from({ length: lines }, (_, index) => C_LINES[index % C_LINES.length]).join('\n')}\n\`\`\``;
const repeated = (unit, bytes) => unit.repeat(Math.max(1, Math.round(bytes / unit.length)));

const ROWS = [
  ['2,500 one-line paragraphs', () => oneLineParagraphs(2_500)],
  ['25,000 one-line paragraphs', () => oneLineParagraphs(25_000)],
  ['2,500 one-line paragraphs with emphasis', () => formattedParagraphs(2_500)],
  ['a 16,667-row table', () => table(16_667)],
  ['a 4,000-line C block', () => cBlock(4_000)],
  ['1 MB of quotes 249 deep', () => repeated(`${'>'.repeat(249)} x\n\n`, 1_000_000)],
  ['1 MB of 5-line paragraphs', () => words(210_000, 15).replaceAll(/(\n[^\n]*){4}\n/g, '$&\n')],
];

// Real documents, opened as replies: a changelog of about 500 KB that opens with an HTML comment,
// names its releases by link references and defines them at its end; a file listing of 70,000
// items, one a line.
const RELEASE_NOTES = [
  ['Added', ['a `--watch` flag that rebuilds on change', 'the [configuration guide][guide] for proxies', 'Windows paths in the `include` list']],
  ['Changed', ['the cache keeps **at most** 512 entries', 'errors name the file and the line they come from']],
  ['Fixed', ['a crash when the lock file is empty ([#{n}](https://example.com/issues/{n}))', 'slow start-up on network drives', 'the progress bar no longer flickers']],
];
function changelog(bytes) {
  const parts = ['<!--\n  This changelog is kept by hand: one section per release, newest first.\n\n  Dates are UTC.\n-->', '# Changelog', 'All notable changes are written here, in the form of [Keep a Changelog][kac].', '## [Unreleased]'];
  const definitions = ['[kac]: https://keepachangelog.com/en/1.1.0/', '[guide]: https://example.com/docs/configuration', '[Unreleased]: https://example.com/compare/v9.99.0...HEAD'];
  let size = parts.join('\n\n').length;
  for (let release = 0; size < bytes; release += 1) {
    const version = `${9 - Math.floor(release / 100)}.${99 - (release % 100)}.${release % 7}`;
    const section = [`## [${version}] - 2024-${String(1 + (release % 12)).padStart(2, '0')}-${String(1 + (release % 28)).padStart(2, '0')}`];
    for (const [kind, items] of RELEASE_NOTES) section.push(`### ${kind}`, items.map((item, index) => `- ${item.replaceAll('{n}', String(release * 10 + index))} in release ${version}, so that a reader can tell which one brought it`).join('\n'));
    parts.push(...section);
    definitions.push(`[${version}]: https://example.com/compare/v${version}...v${version}-previous`);
    size += section.join('\n\n').length + definitions.at(-1).length + 4;
  }
  return [...parts, definitions.join('\n')].join('\n\n');
}
const fileListing = (items) => Array.from({ length: items }, (_, index) => `- f${index}.txt`).join('\n');

const DOCUMENT_ROWS = [
  ['a 500 KB changelog that opens with a comment', () => changelog(500_000)],
  ['a list of 70,000 one-line items', () => fileListing(70_000)],
];

async function withService(root, name, tasks, run) {
  const service = await startServer({ dataDir: join(root, name), distDir, scenario: { seed: 'empty', users: [owner], records: { tasks }, testControl: true } });
  const { context, page } = await signedInPage(browser, service, owner);
  try {
    await page.goto('/');
    await page.getByRole('button', { name: `${SMALL.title} · ` }).waitFor();
    // A hand takes a moment to reach a row; the page readies its markdown thread meanwhile.
    await page.waitForTimeout(SETTLE_MS);
    return await run(page);
  } finally {
    await context.close();
    await service.close();
  }
}

/**
 * Watches the reply from now on, in the page: the time of the first frame in which what is in the
 * transcript's view is drawn (nothing there waits for its tree or its drawing), and of the first in
 * which all of it is (nothing waits anywhere: a long reply is drawn in windows, so a part far from
 * the view is drawn once its trees are here). The page is looked at in the frame after each change
 * to it, so a time is that of the frame that shows it, not of the benchmark's next look.
 */
function watchDrawing(page, task) {
  return page.evaluate(
    ([selector, pending]) => {
      const times = (window.__drawn = { inView: null, all: null });
      let asked = false;
      const look = () => {
        asked = false;
        const element = document.querySelector(selector);
        if (!element || times.all !== null) return;
        const view = document.getElementById('conversation-transcript').getBoundingClientRect();
        const waiting = [...element.querySelectorAll(pending)];
        if (element.matches('[aria-busy="true"]')) waiting.push(element);
        const seen = waiting.some((node) => {
          const box = (node.tagName === 'TEMPLATE' ? node.parentElement : node).getBoundingClientRect();
          return box.bottom > view.top && box.top < view.bottom;
        });
        if (!seen && times.inView === null) times.inView = performance.now();
        if (waiting.length === 0) {
          times.all = performance.now();
          observer.disconnect();
        }
      };
      const observer = new MutationObserver(() => {
        if (!asked) requestAnimationFrame(look);
        asked = true;
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true });
    },
    [reply(task), PENDING],
  );
}

/**
 * Waits until the watched reply is all drawn or the limit passes; its times in milliseconds after
 * `from` (a page time), and how many blocks were still text where it was not drawn.
 */
async function drawn(page, task, from) {
  const started = Date.now();
  let times;
  do {
    await page.waitForTimeout(100);
    times = await page.evaluate(() => window.__drawn);
  } while (times.all === null && Date.now() - started < limitMs);
  const since = (time) => (time === null ? null : time - from);
  const left = times.all === null ? await page.evaluate((selector) => document.querySelector(selector)?.querySelectorAll('.markdown-plain').length ?? -1, reply(task)) : 0;
  return { inView: since(times.inView), after: since(times.all), left };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

/**
 * The reply opened once: its times, the long tasks after the opening click, how long the clicks
 * waited, and with `traced` the traced longest task not handling an input.
 */
async function openOnce(label, text, traced) {
  return withService(root, `${label.replaceAll(/\W+/g, '-')}${traced ? '-traced' : ''}`, [taskWith(BIG, text, 0), taskWith(SMALL, 'A short *note*.', 1)], async (page) => {
    const trace = traced ? await traceMainThreadTasks(browser, page) : null;
    // The click that opens the conversation draws the whole conversation view in its own task; the
    // long tasks of the reply's drawing are those after it.
    await page.evaluate(() => {
      window.__longTasks = [];
      window.__opened = null;
      let start = 0;
      addEventListener('click', (event) => (start = event.timeStamp), { capture: true, once: true });
      addEventListener('click', () => (window.__opened = { start, end: performance.now() }), { once: true });
      new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => ({ start: entry.startTime, duration: entry.duration })))).observe({ type: 'longtask' });
    });
    const load = loadavg()[0];
    await watchDrawing(page, BIG);
    await page.getByRole('button', { name: `${BIG.title} · ` }).click();
    // The conversation is drawn a moment after the press that opens it.
    const stopClicking = clickingComposer(page, page.locator(`[data-message-id="${BIG.id}-ask"]`));
    const result = await drawn(page, BIG, await page.evaluate(() => window.__opened.start));
    const delays = await stopClicking();
    await page.waitForTimeout(300);
    const { opened, longTasks } = await page.evaluate(() => ({ opened: window.__opened, longTasks: window.__longTasks }));
    const tasks = longTasks.filter((task) => task.start > opened.end).map((task) => task.duration);
    const [longest] = trace ? (await trace.stop()).filter((task) => !task.parts.EventDispatch || task.parts.EventDispatch.wall < task.wall / 2) : [];
    return { load, result, opening: opened.end - opened.start, tasks, delays, longest };
  });
}

// Tracing slows the page's thread, so the times come from a run without it, and the longest task's
// parts from a second run, traced.
async function opened(label, text) {
  const { load, result, opening, tasks, delays } = await openOnce(label, text, false);
  const { longest } = await openOnce(label, text, true);
  const bytes = Buffer.byteLength(text);
  const perMB = (ms) => `${(ms / 1000).toFixed(2)} s (${((ms / 1000) * (1_000_000 / bytes)).toFixed(1)} s per MB)`;
  const shown = result.inView === null ? 'the view not drawn' : `the view drawn after ${(result.inView / 1000).toFixed(2)} s`;
  const until = result.after === null ? `${shown}; not all drawn after ${limitMs / 1000} s (${result.left} blocks still text)` : `${shown}; all drawn (every tree here) after ${perMB(result.after)}`;
  console.log(
    `${label}, ${(bytes / 1000).toFixed(0)} KB (load ${load.toFixed(1)}→${loadavg()[0].toFixed(1)}): ${until}; the opening click ${opening.toFixed(0)} ms; after it ${tasks.length} long tasks, ` +
      `median ${median(tasks).toFixed(0)} ms, longest ${Math.max(0, ...tasks).toFixed(0)} ms wall; traced longest not handling an input ${longest ? `${longest.cpu.toFixed(0)} ms CPU (${taskParts(longest)})` : 'none'}; ` +
      `${delays.length} clicks waited median ${median(delays).toFixed(0)} ms, most ${Math.max(0, ...delays).toFixed(0)} ms`,
  );
}

/** A conversation opened fresh, then the same opened a second after leaving the long reply mid-drawing. */
async function switched() {
  return withService(root, 'switch', [taskWith(BIG, oneLineParagraphs(25_000), 0), taskWith(SMALL, oneLineParagraphs(20), 1)], async (page) => {
    // From the press that opens it.
    const open = async (task) => {
      await watchDrawing(page, task);
      await page.evaluate(() => addEventListener('click', (event) => (window.__pressedAt = event.timeStamp), { capture: true, once: true }));
      await page.getByRole('button', { name: `${task.title} · ` }).click();
      return (await drawn(page, task, await page.evaluate(() => window.__pressedAt))).after;
    };
    const fresh = await open(SMALL);
    await page.getByRole('button', { name: `${BIG.title} · ` }).click();
    await page.waitForTimeout(1_000);
    const load = loadavg()[0];
    const after = await open(SMALL);
    const show = (ms) => (ms === null ? 'not drawn' : `${(ms / 1000).toFixed(2)} s`);
    console.log(`20 paragraphs opened a second after leaving 25,000 mid-drawing (load ${load.toFixed(1)}): drawn after ${show(after)}; opened fresh ${show(fresh)}`);
  });
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
try {
  for (const [label, text] of ROWS) if (!only || label.includes(only)) await opened(label, text());
  for (const [label, text] of DOCUMENT_ROWS) if (!only || label.includes(only)) await opened(label, text());
  if (!only || 'switch'.includes(only)) await switched();
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
