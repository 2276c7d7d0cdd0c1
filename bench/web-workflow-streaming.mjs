// A reply streaming into a long workflow conversation: three earlier rounds of 30 steps each and a
// current round of 30 steps whose running step streams a 32 KB markdown reply in 150
// "task-stream" batches, one every 50 ms, against the same stream into a workflow of one round and
// one step, in one run. The five-second snapshot reload is held back while the reply streams (the
// service sends no change notices meanwhile); its cost is measured afterwards and reported beside.
//
// Per batch: the time from the event's arrival to the end of the next frame that shows it, and the
// page's main-thread time. Long tasks (the browser's 50 ms definition) are counted; those inside a
// batch after the first are listed (the target is none). Absolute times are reported, never
// asserted; the ratio of the per-batch cost of the long workflow to that of the one-step workflow
// is printed last.
//   npm run build:web && node bench/web-workflow-streaming.mjs [dist directory]
import { randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { makeAttempt, makeMessage, makeStep, makeTask, makeWorkflow } from '../service/store/records.mjs';
import { heldStreamLine, launchBenchBrowser, measureStreamInto, startLongReply } from './page-clock.mjs';

const BATCHES = 150;
const INTERVAL_MS = 50;
const EARLIER_ROUNDS = 3;
const STEPS = 30;
// The step of the current round that runs: the ones before it have completed.
const RUNNING_STEP = 12;
const TITLE = 'Migrate the release pipeline';
const STREAM_TASK_ID = '00000000-0000-4000-8000-0000f1000001';
const NODE_ID = 'benchnode'.padEnd(32, '0');
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

/** A completed step with one finished local attempt. */
function completedStep(index, nowMs) {
  const summary = `Step ${index + 1} moved its part of the pipeline and checked the result.`;
  return makeStep({
    id: `s${index + 1}`,
    title: `Move stage ${index + 1} of the pipeline`,
    instructions: `Move stage ${index + 1} to the new runner and keep its cache.`,
    state: 'completed',
    dependsOn: index > 0 ? [`s${index}`] : [],
    nodeID: NODE_ID,
    checkpoint: summary,
    attempts: [makeAttempt({ executionID: randomUUID(), nodeID: NODE_ID, phase: 'completed', summary, outcome: { kind: 'completed', summary }, atMs: nowMs })],
  });
}

function finishedPlanner(nowMs) {
  const summary = `计划包含 ${STEPS} 个步骤`;
  return makeStep({
    id: 'planner', title: '规划任务', state: 'completed', checkpoint: summary,
    attempts: [makeAttempt({ executionID: randomUUID(), nodeID: NODE_ID, phase: 'completed', summary, outcome: { kind: 'completed', summary }, atMs: nowMs })],
  });
}

/** The current round's steps: `running` of them completed, the next one running the streamed task. */
function currentSteps(count, running, nowMs) {
  const steps = [];
  for (let index = 0; index < count; index += 1) {
    if (index < running) {
      steps.push(completedStep(index, nowMs));
      continue;
    }
    const step = makeStep({
      id: `s${index + 1}`,
      title: `Move stage ${index + 1} of the pipeline`,
      instructions: `Move stage ${index + 1} to the new runner and keep its cache.`,
      state: index === running ? 'running' : 'waiting',
      dependsOn: index > 0 ? [`s${index}`] : [],
      nodeID: NODE_ID,
    });
    if (index === running) step.attempts = [makeAttempt({ executionID: STREAM_TASK_ID, nodeID: NODE_ID, phase: 'running', atMs: nowMs })];
    steps.push(step);
  }
  return steps;
}

/** A workflow with `rounds` earlier rounds of `stepCount` steps and a current round of as many. */
function scenario(rounds, stepCount, nowMs) {
  const workflowID = randomUUID();
  const workflow = makeWorkflow({
    id: workflowID, title: TITLE, description: TITLE, summary: 'Each stage moves in turn; the last one switches the pipeline over.',
    state: 'running', planVersion: 1, planner: finishedPlanner(nowMs), steps: currentSteps(stepCount, Math.min(RUNNING_STEP, stepCount - 1), nowMs),
    creatorID: owner.id, originNodeID: NODE_ID, atMs: nowMs,
  });
  for (let round = 0; round < rounds; round += 1) {
    const requestID = randomUUID();
    const description = `Round ${round + 1}: move the next part of the release pipeline.`;
    workflow.rounds.push({
      requestID, description, planVersion: 1, planner: finishedPlanner(nowMs),
      steps: Array.from({ length: stepCount }, (_, index) => completedStep(index, nowMs)),
      summary: `Round ${round + 1} moved ${stepCount} stages.`, state: 'completed', error: null, handoffs: [], events: [],
      originNodeID: NODE_ID, placementPolicy: {},
    });
    // The message that opened the round after this one.
    workflow.messages.push({ requestID: randomUUID(), state: 'started', text: `Round ${round + 2}: move the next part.`, inputFiles: [] });
  }
  if (rounds > 0) {
    workflow.roundRequestID = workflow.messages.at(-1).requestID;
    workflow.description = workflow.messages.at(-1).text;
  }
  const task = makeTask({
    id: STREAM_TASK_ID, title: `Move stage ${RUNNING_STEP + 1} of the pipeline`, description: 'Move the stage to the new runner.', state: 'running',
    creatorID: owner.id, sessionID: 'ses_bench_workflow', runAfter: 1, collaboration: { workflowID }, atMs: nowMs,
    messages: [makeMessage({ role: 'user', text: 'Move the stage to the new runner.', requestID: workflow.roundRequestID || workflow.requestID, createdMs: nowMs })],
  });
  return { seed: 'empty', users: [owner], testControl: true, records: { tasks: [task], workflows: [workflow] } };
}

async function measure(browser, root, label, rounds, stepCount) {
  const service = await startServer({ dataDir: join(root, label), distDir, scenario: scenario(rounds, stepCount, Date.now()) });
  const current = '.workflow-conversation[data-round-current="true"]';
  const run = await measureStreamInto(browser, service, owner, BATCHES, {
    // A row's name is its title followed by its origin and state.
    open: async (page) => {
      await page.getByRole('button', { name: `${TITLE} · ` }).click();
      await page.locator(current).waitFor();
      const shown = await page.locator('.workflow-conversation').count();
      if (shown !== rounds + 1) throw new Error(`expected ${rounds + 1} rounds drawn, found ${shown}`);
    },
    start: (page) => startLongReply(page, STREAM_TASK_ID, BATCHES, INTERVAL_MS),
    // The streamed text must have reached the current round's live text.
    check: async (page) => {
      if (!(await page.locator(`${current} .workflow-live-text`).innerText()).includes('Release notes')) throw new Error('the streamed reply was not drawn in the running step');
    },
  });
  return { label, ...run };
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
try {
  const long = await measure(browser, root, `${EARLIER_ROUNDS} earlier rounds and a current round of ${STEPS} steps`, EARLIER_ROUNDS, STEPS);
  const short = await measure(browser, root, 'one round of one step', 0, 1);
  for (const run of [long, short]) console.log(heldStreamLine(run.label, run));
  console.log(`ratio per-batch cost long workflow/one-step workflow: ${(long.mean / Math.max(0.01, short.mean)).toFixed(2)} (target at most 1.5)`);
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
