// A long conversation opened by each road into it: the history row, the quick-access palette, an
// attention card, the queue rail (the queue dialog's card) and a history search hit. The reply is
// 25,000 one-line paragraphs (856 KB). For each road, from the press:
// - the press's task, its microtasks included: until a message posted in the press's handler is
//   read, so nothing of the press is left to run;
// - the first frame that shows the conversation (its request in the transcript), and the first that
//   shows what is in the transcript's view drawn (nothing there waits for its tree or its drawing;
//   for the search hit, its mark too);
// - the long tasks (the browser's 50 ms) from the press until then, the longest given.
// The page is looked at in the frame after each change to it, so a time is that of the frame that
// shows it. The press comes a second after its road is ready, as a hand's would. Each road runs
// `--runs` times (default 3), each on a fresh page; the load average is printed with each row.
// Absolute times are reported, never asserted; the targets at low load: the press under 50 ms, the
// first frame within 100 ms. Give another dist directory to measure an older page; `--only <words>`
// runs the roads whose label holds them; `--no-view-transitions` takes the browser's view
// transitions away, as the desktop window does where it draws without the compositor. Each road is
// the page's first conversation: the code of a conversation's view runs, and its fonts are shaped,
// for the first time in the press. `--warm` opens the short conversation first, as a session that
// has shown a conversation before.
//   npm run build:web && node bench/web-conversation-roads.mjs [dist directory] [--only palette] [--runs 3] [--no-view-transitions] [--warm]
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { BIG, PENDING, SMALL, argument, distDirectory, oneLineParagraphs, owner, taskWith } from './long-reply-records.mjs';
import { launchBenchBrowser, signedInPage } from './page-clock.mjs';

const distDir = distDirectory();
const only = argument('--only');
const runs = Number(argument('--runs') ?? 3);
const withoutViewTransitions = process.argv.includes('--no-view-transitions');
const warm = process.argv.includes('--warm');
const SETTLE_MS = 1_000;
const LIMIT_MS = 60_000;
// Found once in the reply, far from its end: the hit's window is not the one at the bottom.
const HIT = 'Paragraph 12500:';

// The run of the long reply holds this device's execution slot, so the queue lists it.
const queueEntry = (task) => ({
  id: `entry-${task.id}`, version: 1, state: 'admitted', position: null, blockReason: null, endReason: null,
  source: { kind: 'local', taskID: task.id }, localTaskID: task.id, updatedAt: '2025-06-01T08:00:00.000Z',
});

async function paletteOption(page, name) {
  await page.getByRole('button', { name: '快速访问' }).click();
  return page.getByRole('dialog', { name: '快速访问' }).getByRole('option', { name });
}

// Each road: brings the page to the moment before the press; gives what is pressed.
const ROADS = [
  ['the history row', async (page) => page.getByRole('button', { name: `${BIG.title} · ` })],
  ['the palette', (page) => paletteOption(page, new RegExp(BIG.title))],
  [
    'an attention card',
    async (page) => {
      await (await paletteOption(page, /待办中心/)).click();
      return page.locator(`[data-attention-key="review:local:${BIG.id}"]`);
    },
  ],
  [
    'the queue rail',
    async (page) => {
      await (await paletteOption(page, /本机执行队列/)).click();
      return page.getByRole('dialog', { name: '本机执行队列' }).locator(`[data-entry-id="entry-${BIG.id}"] .node-queue-open`);
    },
  ],
  [
    'a search hit',
    async (page) => {
      await page.locator('#conversation-history-sidebar').getByRole('searchbox', { name: '搜索会话' }).fill(HIT);
      return page.getByRole('button', { name: `查看 ${BIG.title} 中的匹配内容` });
    },
  ],
];

/**
 * Watches the page from the next press: the press's task, and the frames that first show the
 * conversation and what is in its view drawn (with `hit`, the search hit's mark in it too).
 */
function watchOpening(page, hit) {
  return page.evaluate(
    ([ask, reply, pending, withHit]) => {
      const seen = (window.__opening = { pressed: null, pressDone: null, shown: null, inView: null, longTasks: [] });
      new PerformanceObserver((list) => seen.longTasks.push(...list.getEntries().map((entry) => ({ start: entry.startTime, duration: entry.duration })))).observe({ type: 'longtask' });
      addEventListener(
        'click',
        (event) => {
          seen.pressed = event.timeStamp;
          const channel = new MessageChannel();
          channel.port1.onmessage = () => (seen.pressDone = performance.now());
          channel.port2.postMessage(null);
        },
        { capture: true, once: true },
      );
      const viewDrawn = () => {
        const element = document.querySelector(reply);
        const view = document.getElementById('conversation-transcript')?.getBoundingClientRect();
        if (!element || !view || element.matches('[aria-busy="true"]')) return false;
        if (withHit && !document.querySelector('#conversation-transcript .search-current')) return false;
        return ![...element.querySelectorAll(pending)].some((node) => {
          const box = (node.tagName === 'TEMPLATE' ? node.parentElement : node).getBoundingClientRect();
          return box.bottom > view.top && box.top < view.bottom;
        });
      };
      let asked = false;
      const look = () => {
        asked = false;
        if (seen.pressed === null) return;
        if (seen.shown === null && document.querySelector(ask)) seen.shown = performance.now();
        if (seen.shown !== null && seen.inView === null && viewDrawn()) {
          seen.inView = performance.now();
          observer.disconnect();
        }
      };
      const observer = new MutationObserver(() => {
        if (!asked) requestAnimationFrame(look);
        asked = true;
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true });
    },
    [`#conversation-transcript [data-message-id="${BIG.id}-ask"]`, `#conversation-transcript [data-message-id="${BIG.id}-reply"] .message-markdown`, PENDING, hit],
  );
}

async function openOnce(root, label, road, run) {
  const name = `${label.replaceAll(/\W+/g, '-')}-${run}`;
  const records = { tasks: [taskWith(BIG, oneLineParagraphs(25_000), 0), taskWith(SMALL, 'A short *note*.', 1)], nodeQueue: { version: 1, paused: false, entries: [queueEntry(BIG)] } };
  const service = await startServer({ dataDir: join(root, name), distDir, scenario: { seed: 'empty', users: [owner], records, testControl: true } });
  const { context, page } = await signedInPage(browser, service, owner);
  try {
    if (withoutViewTransitions) await page.addInitScript(() => delete Document.prototype.startViewTransition);
    await page.goto('/');
    const small = page.getByRole('button', { name: `${SMALL.title} · ` });
    await small.waitFor();
    if (warm) {
      await small.click();
      await page.locator(`#conversation-transcript [data-message-id="${SMALL.id}-reply"] .message-markdown:not(${PENDING})`).waitFor();
    }
    const target = await road(page);
    await target.waitFor();
    await page.waitForTimeout(SETTLE_MS);
    await watchOpening(page, label === 'a search hit');
    const load = loadavg()[0];
    await target.click();
    const started = Date.now();
    let seen;
    do {
      await page.waitForTimeout(100);
      seen = await page.evaluate(() => window.__opening);
    } while (seen.inView === null && Date.now() - started < LIMIT_MS);
    // Long tasks are reported after they end.
    await page.waitForTimeout(300);
    seen = await page.evaluate(() => window.__opening);
    const until = seen.inView ?? Number.POSITIVE_INFINITY;
    const tasks = seen.longTasks.filter((task) => task.start + task.duration >= seen.pressed && task.start <= until).map((task) => task.duration);
    const since = (time) => (time === null ? null : time - seen.pressed);
    return { load, press: since(seen.pressDone), shown: since(seen.shown), inView: since(seen.inView), tasks };
  } finally {
    await context.close();
    await service.close();
  }
}

const range = (values, digits = 0) => {
  const known = values.filter((value) => value !== null);
  if (known.length < values.length) return 'not seen';
  const low = Math.min(...known).toFixed(digits);
  const high = Math.max(...known).toFixed(digits);
  return low === high ? `${low}` : `${low}–${high}`;
};

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
try {
  for (const [label, road] of ROADS) {
    if (only && !label.includes(only)) continue;
    const results = [];
    for (let run = 0; run < runs; run += 1) results.push(await openOnce(root, label, road, run));
    const tasks = results.flatMap((result) => result.tasks);
    console.log(
      `${label} (load ${range(results.map((result) => result.load), 1)}): the press's task ${range(results.map((result) => result.press))} ms; ` +
        `the conversation's first frame ${range(results.map((result) => result.shown))} ms, its view drawn ${range(results.map((result) => result.inView))} ms; ` +
        `${tasks.length} long tasks in ${runs} runs until then${tasks.length ? `, longest ${Math.max(...tasks).toFixed(0)} ms` : ''}`,
    );
  }
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
