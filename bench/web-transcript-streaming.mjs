// A long reply streaming into a long conversation: a 32 KB markdown reply (code blocks, tables)
// arrives in 150 "task-stream" batches, one every 50 ms, into a local task that already holds 200
// messages, against the same stream into a task of 10 messages, in one run. The five-second
// snapshot reload is held back while the reply streams (the service sends no change notices
// meanwhile); its cost is measured afterwards and reported beside.
//
// Per batch: the time from the event's arrival to the end of the next frame that shows it, and
// the page's main-thread time. Long tasks (the browser's 50 ms definition) are counted; those that
// fall inside a batch after the first are listed. Absolute times are reported, never asserted; the
// ratio of the per-batch cost at 200 messages to that at 10 is printed last.
//   npm run build:web && node bench/web-transcript-streaming.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { heldStreamLine, launchBenchBrowser, measureStreamInto, startLongReply } from './page-clock.mjs';
import { LONG_CONVERSATION_TASK_ID } from '../service/seed/long-conversation.mjs';

const BATCHES = 150;
const INTERVAL_MS = 50;
const TITLE = 'Release notes, long conversation';
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

async function measure(browser, root, messages) {
  const service = await startServer({
    dataDir: join(root, `data-${messages}`),
    distDir,
    scenario: { seed: 'empty', users: [owner], testControl: true, longConversation: { messages } },
  });
  const run = await measureStreamInto(browser, service, owner, BATCHES, {
    // A row's name is its title followed by its origin and state.
    open: async (page) => {
      await page.getByRole('button', { name: `${TITLE} · ` }).click();
      await page.locator(`[data-message-id="long-${messages - 1}"]`).waitFor();
    },
    start: (page) => startLongReply(page, LONG_CONVERSATION_TASK_ID, BATCHES, INTERVAL_MS),
  });
  return { messages, ...run };
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
try {
  const long = await measure(browser, root, 200);
  const short = await measure(browser, root, 10);
  for (const run of [long, short]) console.log(heldStreamLine(`${run.messages} messages`, run));
  console.log(`ratio per-batch cost 200/10 messages: ${(long.mean / Math.max(0.01, short.mean)).toFixed(2)} (target at most 1.5)`);
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
