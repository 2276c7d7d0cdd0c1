// A reply holding a 5,000 × 12 table (about 600 KB): opening its conversation, the longest task of
// the page's thread from the click until the table is drawn (what is near the view: a long table is
// drawn in windows), beside the same at 1,000 rows and against the same reply with a table of 100
// rows (drawn whole, in one parse on the page) in one run. The five-second reload runs as usual; its
// tasks fall in the window too and are counted with the rest.
//
// Absolute times are reported, never asserted; the target is no single task over 200 ms. Beside the
// long tasks the page observes (wall time), a trace gives each task's CPU time, the nearest to a
// quiet machine's figure on a loaded one, and what the longest task spent its time on; the load
// average is printed with each run. The ratio of the longest task at 5,000 rows to that at 100 is
// printed last. TABLE_ROWS=5000 (a list) measures only those sizes.
//   npm run build:web && node bench/web-large-table.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser, mainThreadClock, signedInPage, taskParts, traceMainThreadTasks, watchLongTasks } from './page-clock.mjs';

const TITLE = 'Summarise the survey';
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));
const at = '2025-06-01T08:00:00.000Z';

function tableTask(rows) {
  const columns = Array.from({ length: 12 }, (_, column) => `c${column + 1}`);
  const body = Array.from({ length: rows }, (_, row) => `| ${columns.map((column) => `${column}r${row + 1}`).join(' | ')} |`);
  const table = [`| ${columns.join(' | ')} |`, `|${columns.map(() => '---').join('|')}|`, ...body].join('\n');
  return {
    id: '6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e38', title: TITLE, description: TITLE, criteria: '', state: 'review', version: 1,
    sessionID: 'ses_bench', runAfter: 1, approvals: [], questions: [], creatorID: owner.id, assigneeID: owner.id,
    approverID: owner.id, approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [],
    artifacts: [], error: null, createdAt: at, updatedAt: at,
    messages: [
      { id: 'msg-user', role: 'user', text: TITLE, requestID: '', inputFiles: [], truncated: false },
      { id: 'msg-table', role: 'assistant', text: `The survey:\n\n${table}\n\nEnd of the table.`, requestID: '', inputFiles: [], truncated: false },
    ],
  };
}

async function measure(browser, root, rows) {
  const service = await startServer({
    dataDir: join(root, `data-${rows}`),
    distDir,
    scenario: { seed: 'empty', users: [owner], records: { tasks: [tableTask(rows)] } },
  });
  const { context, page } = await signedInPage(browser, service, owner);
  try {
    await page.goto('/');
    const conversation = page.getByRole('button', { name: `${TITLE} · ` });
    await conversation.waitFor();
    const busy = await mainThreadClock(page);
    const longTasks = await watchLongTasks(page);
    const trace = await traceMainThreadTasks(browser, page);
    const load = loadavg()[0];
    const started = await busy();
    const clicked = Date.now();
    await conversation.click();
    // A long table is drawn in windows: drawn once nothing in it waits (every chunk parsed, those
    // near the view drawn); the rest is drawn as the reader scrolls to it.
    await page.waitForFunction(
      () => {
        const table = document.querySelector('[data-message-id="msg-table"] .markdown-table');
        return table !== null && !table.closest('.message-markdown-pending') && table.querySelector('[data-markdown-pending]') === null && !table.hasAttribute('data-markdown-pending');
      },
      undefined,
      { timeout: 600_000, polling: 250 },
    );
    const drawnAfter = Date.now() - clicked;
    const mainThread = (await busy()) - started;
    const tasks = await longTasks.take();
    const traced = await trace.stop();
    return { rows, drawnAfter, mainThread, tasks, longest: Math.max(0, ...tasks), traced, load: [load, loadavg()[0]] };
  } finally {
    await context.close();
    await service.close();
  }
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
try {
  const sizes = (process.env.TABLE_ROWS ?? '5000,1000,100').split(',').map(Number);
  const runs = [];
  for (const rows of sizes) runs.push(await measure(browser, root, rows));
  for (const run of runs) {
    const [longest] = run.traced;
    const over = (key) => run.traced.filter((task) => task[key] >= 200).length;
    console.log(
      `${run.rows} rows (load ${run.load.map((value) => value.toFixed(1)).join('→')}): drawn ${run.drawnAfter} ms after the click, ` +
        `main thread ${run.mainThread.toFixed(0)} ms, ${run.tasks.length} long tasks, longest ${run.longest.toFixed(0)} ms (target under 200 ms); ` +
        `traced: longest task CPU ${longest.cpu.toFixed(0)} ms (wall ${longest.wall.toFixed(0)} ms: ${taskParts(longest)} ms CPU/wall), ` +
        `tasks ≥200 ms CPU ${over('cpu')}, wall ${over('wall')}, main-thread CPU ${run.traced.reduce((sum, task) => sum + task.cpu, 0).toFixed(0)} ms; ` +
        `next longest CPU ${run.traced.slice(1, 5).map((task) => task.cpu.toFixed(0)).join(', ')} ms`,
    );
  }
  const bySize = (rows) => runs.find((run) => run.rows === rows);
  if (bySize(5_000) && bySize(100)) console.log(`ratio longest task 5,000/100 rows: ${(bySize(5_000).longest / Math.max(1, bySize(100).longest)).toFixed(2)}`);
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
