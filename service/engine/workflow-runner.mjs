// Collaborative workflow plans of the simulated engine: the planner makes three steps that depend
// on each other, the middle one starts on this device and is handed off to a paired device, and
// each step is dispatched once the steps it depends on have completed. The scenario can make steps
// fail, hold a step that no device qualifies for, ask the user to confirm a busy device's queue, or
// hold a new workflow paused before its plan, so that a test can act on the planning stage without
// racing the planner.
import { randomUUID } from 'node:crypto';

import { taskFileStore } from '../files/task-file-store.mjs';
import { knowledgeEntries } from '../http/knowledge-routes.mjs';
import { texts } from '../http/texts.mjs';
import { criteriaOf, isoTime, makeAttempt, makeRemoteTask, makeStep, makeTask } from '../store/records.mjs';
import { lastReply, withHeard } from './reply-text.mjs';
import { leavePeerTable, writeDeliveryNotes } from './result-files.mjs';
import { roundInputFiles } from './workflow-rounds.mjs';

const FINISHED = new Set(['completed', 'failed', 'stopped']);
export const UNCONFIRMED = 'workflow_execution_unconfirmed';

/**
 * @typedef {{ plan?: 'single' | 'collaborative', failures?: Record<string, number>,
 *             placementBlocked?: string[], confirmation?: string | null, holdFirstPlan?: boolean }} WorkflowScenario
 */

function normalise(options = {}) {
  const failures = {};
  for (const [id, count] of Object.entries(options.failures ?? {})) if (Number.isInteger(count) && count > 0) failures[id] = count;
  return {
    collaborative: options.plan === 'collaborative',
    failures,
    placementBlocked: Array.isArray(options.placementBlocked) ? options.placementBlocked.filter((id) => typeof id === 'string') : [],
    confirmation: typeof options.confirmation === 'string' ? options.confirmation : null,
    holdFirstPlan: options.holdFirstPlan === true,
  };
}

export class WorkflowRunner {
  /** @param {import('./simulated-engine.mjs').SimulatedEngine} engine @param {WorkflowScenario} options */
  constructor(engine, options) {
    this.engine = engine;
    this.options = normalise(options);
    this.heldPlans = new Set();
  }

  get enabled() {
    return this.options.collaborative;
  }

  get app() {
    return this.engine.app;
  }

  get localID() {
    return this.app.workspace.record.network.local?.id ?? null;
  }

  get peerID() {
    return (this.app.workspace.record.network.paired ?? []).find((node) => node.online)?.id ?? null;
  }

  now() {
    return isoTime(this.app.now());
  }

  changed(workflow) {
    this.engine.touch(workflow);
    this.app.commit();
  }

  /** True when the scenario holds this workflow's first plan: it now waits paused in planning. */
  holdsFirstPlan(workflowID) {
    if (!this.options.holdFirstPlan || this.heldPlans.has(workflowID)) return false;
    this.heldPlans.add(workflowID);
    const workflow = this.app.workspace.workflow(workflowID);
    if (workflow?.state !== 'planning') return false;
    workflow.state = 'paused';
    this.changed(workflow);
    return true;
  }

  /** The planner's attempt, then three steps; the first is dispatched at once. */
  plan(workflowID) {
    const workflow = this.app.workspace.workflow(workflowID);
    if (!workflow || workflow.state !== 'planning') return;
    const local = this.localID;
    const peer = this.peerID;
    finishPlanning(this.app, workflow, '计划包含 3 个步骤', local);
    workflow.summary = peer ? '先在本机整理要点，再交给配对设备处理数据，最后在本机汇总结果。' : '在本机依次整理、处理并汇总。';
    workflow.events = [...(workflow.events ?? []), { id: randomUUID(), kind: 'query', text: peer ? '查询可执行设备：本机与 1 台配对设备满足条件' : '查询可执行设备：本机满足条件' }];
    workflow.steps = [
      makeStep({ id: 's1', title: '整理需求要点', instructions: `整理这条请求的要点：${workflow.description}`, nodeID: local, state: 'ready' }),
      makeStep({ id: 's2', title: '处理数据', instructions: '按要点处理数据，需要时交给配对设备。', dependsOn: ['s1'], nodeID: peer ?? local }),
      makeStep({ id: 's3', title: '汇总交付结果', instructions: '汇总前面步骤的结果并给出交付说明。', dependsOn: ['s2'], nodeID: local }),
    ];
    workflow.state = 'running';
    this.changed(workflow);
    this.advance(workflowID);
  }

  /** Dispatches every step whose dependencies completed; settles the round when nothing runs. */
  advance(workflowID, changedBefore = false) {
    const workflow = this.app.workspace.workflow(workflowID);
    if (!workflow || workflow.state !== 'running' || workflow.planVersion === 0) return;
    let changed = changedBefore;
    for (const step of workflow.steps) {
      if (step.state !== 'waiting' && step.state !== 'ready') continue;
      const before = step.dependsOn.map((id) => workflow.steps.find((each) => each.id === id));
      if (before.some((each) => each && (each.state === 'failed' || each.state === 'blocked' || each.state === 'cancelled'))) {
        step.state = 'blocked';
        changed = true;
        continue;
      }
      if (!before.every((each) => !each || each.state === 'completed')) continue;
      if (step.state === 'waiting') {
        step.state = 'ready';
        changed = true;
      }
      if (this.options.placementBlocked.includes(step.id) && !step.placementCleared) continue;
      if (this.options.confirmation === step.id && !step.queueConfirmed) {
        if (!workflow.pendingConfirmation && this.peerID) {
          workflow.pendingConfirmation = { nodeID: this.peerID, waitingCount: 2 };
          changed = true;
        }
        continue;
      }
      this.#dispatch(workflow, step);
      changed = true;
    }
    if (this.#settle(workflow)) return;
    if (changed) this.changed(workflow);
  }

  #settle(workflow) {
    const steps = workflow.steps;
    const running = steps.some((step) => step.state === 'running');
    if (running || workflow.pendingConfirmation) return false;
    if (steps.every((step) => step.state === 'completed')) {
      workflow.state = 'completed';
      this.changed(workflow);
      this.engine.startNextQueuedRound(workflow.id);
      return true;
    }
    if (steps.some((step) => step.state === 'failed')) {
      for (const step of steps) if (step.state === 'waiting' || step.state === 'ready') step.state = 'blocked';
      workflow.state = 'failed';
      this.changed(workflow);
      this.engine.startNextQueuedRound(workflow.id);
      return true;
    }
    return false;
  }

  #dispatch(workflow, step) {
    step.state = 'running';
    const handoffTo = step.id === 's2' && step.attempts.length === 0 ? this.peerID : null;
    if (step.nodeID && step.nodeID !== this.localID && !handoffTo) this.#runRemote(workflow, step, step.nodeID);
    else this.#runLocal(workflow, step, handoffTo);
  }

  #failing(step) {
    return step.attempts.length <= (this.options.failures[step.id] ?? 0);
  }

  #runLocal(workflow, step, handoffTo) {
    const workflowID = workflow.id;
    const roundRequestID = workflow.roundRequestID || workflow.requestID;
    const task = makeTask({
      title: step.title, description: step.instructions, criteria: criteriaOf(workflow), creatorID: workflow.creatorID, model: workflow.model,
      reasoningEffort: workflow.reasoningEffort, projectID: workflow.projectID, collaboration: { workflowID }, atMs: this.app.now(),
    });
    // The step reads the first Wiki entry of this device's library, when it holds one.
    const entry = knowledgeEntries(this.app).find((each) => each.kind === 'memory' && !each.withdrawnAt);
    task.knowledgeReads = entry ? [knowledgeRead(entry, this.localID, this.now())] : [];
    task.inputFiles = roundInputFiles(workflow);
    taskFileStore(this.app).addInputs(`local:${task.id}`, task.inputFiles);
    this.app.workspace.record.tasks.push(task);
    const attempt = makeAttempt({ number: step.attempts.length + 1, executionID: task.id, nodeID: this.localID, phase: 'running', atMs: this.app.now() });
    attempt.inputFiles = task.inputFiles;
    step.attempts.push(attempt);
    this.engine.runTask(task.id, {
      prompt: step.instructions,
      requestID: roundRequestID,
      onDone: (done) => {
        const current = this.#current(workflowID, step.id, attempt.number);
        if (!current) return;
        const summary = lastReply(done);
        if (handoffTo) return this.#handOff(current.workflow, current.step, current.attempt, handoffTo, summary);
        this.#finish(current.workflow, current.step, current.attempt, summary, this.#failing(current.step));
      },
    });
  }

  // The paired device runs the step as a remote task of this device's: the attempt names it, and
  // its state and summary come back on it.
  #runRemote(workflow, step, nodeID, checkpoint = '') {
    const atMs = this.app.now();
    const remote = makeRemoteTask({
      title: step.title, description: checkpoint ? `${step.instructions}\n\n${checkpoint}` : step.instructions, criteria: criteriaOf(workflow),
      ownerNodeID: this.localID, targetNodeID: nodeID, requestedProjectID: workflow.projectID, atMs,
    });
    const at = isoTime(atMs);
    Object.assign(remote, {
      status: 'accepted', deliveryPending: false, transmissionState: 'delivered', deliveredAt: at, executionSequence: 1,
      executionState: 'running', executionSummary: texts.peerProcessing, queueReceipt: { state: 'admitted', position: null, reason: null, updatedAt: at },
    });
    this.app.workspace.record.network.remoteTasks.push(remote);
    const attempt = makeAttempt({ number: step.attempts.length + 1, executionID: remote.id, nodeID, phase: 'running', atMs });
    attempt.kind = 'remote';
    step.attempts.push(attempt);
    // Keyed as the remote task's own run, so that a stop of its execution ends it too.
    this.engine.later(`remote:${remote.id}`, this.engine.pacing.remoteRunMs, () => {
      const current = this.#current(workflow.id, step.id, attempt.number);
      if (!current) return;
      this.handoffEnded(current.workflow, step, attempt);
      const live = this.engine.remoteTask(remote.id);
      const failed = this.#failing(current.step);
      if (live) Object.assign(live, { executionState: failed ? 'failed' : 'accepted', executionSummary: failed ? texts.stepFailed : texts.peerProcessed, updatedAt: this.now() });
      this.#finish(current.workflow, current.step, current.attempt, texts.peerProcessed, failed);
    });
  }

  #handOff(workflow, step, attempt, peer, summary) {
    Object.assign(attempt, { phase: 'completed', handled: true, summary, outcome: { kind: 'handoff', checkpoint: summary }, updatedAt: this.now() });
    const next = step.attempts.length + 1;
    workflow.handoffs = [
      ...(workflow.handoffs ?? []),
      { id: randomUUID(), stepID: step.id, fromAttempt: attempt.number, toAttempt: next, fromNodeID: attempt.nodeID, toNodeID: peer, phase: 'transferring', reason: '数据处理需要配对设备的软件' },
    ];
    this.#runRemote(workflow, step, peer, summary);
    this.changed(workflow);
  }

  /** The move to the paired device is over once its execution has ended, however it ended. */
  handoffEnded(workflow, step, attempt) {
    const handoff = (workflow.handoffs ?? []).find((each) => each.stepID === step.id && each.toAttempt === attempt.number);
    if (handoff) handoff.phase = 'completed';
  }

  #current(workflowID, stepID, number) {
    const workflow = this.app.workspace.workflow(workflowID);
    const step = workflow?.steps.find((each) => each.id === stepID);
    const attempt = step?.attempts.find((each) => each.number === number);
    if (!workflow || !step || !attempt || attempt.handled || workflow.state === 'stopping' || workflow.state === 'stopped') return null;
    return { workflow, step, attempt };
  }

  #finish(workflow, step, attempt, summary, failed, phase = 'failed') {
    if (failed) {
      Object.assign(attempt, { phase, handled: true, summary, error: phase === 'failed' ? texts.stepFailed : null, updatedAt: this.now() });
      step.state = 'failed';
    } else {
      // An execution a restart left unconfirmed that is now seen to complete is confirmed.
      Object.assign(attempt, { phase: 'completed', handled: true, summary, outcome: { kind: 'completed', summary }, error: null, updatedAt: this.now() });
      step.state = 'completed';
      step.checkpoint = summary;
      attempt.outputFiles = this.#resultFiles(workflow, step, attempt);
      const unconfirmed = [workflow.planner, ...workflow.steps].some((each) => each.attempts.at(-1)?.error === UNCONFIRMED);
      if (workflow.error === UNCONFIRMED && !unconfirmed) workflow.error = null;
    }
    this.engine.touch(workflow);
    if (workflow.state === 'running') this.advance(workflow.id, true);
    else if (!this.#settle(workflow)) this.app.commit();
  }

  // A run on the paired device leaves its table there; the step nothing depends on delivers notes.
  #resultFiles(workflow, step, attempt) {
    if (attempt.kind === 'remote') return [leavePeerTable(this.app, attempt.executionID, attempt.nodeID)];
    const closing = !workflow.steps.some((other) => other.dependsOn.includes(step.id));
    return closing ? [writeDeliveryNotes(this.app, attempt.executionID, workflow)] : [];
  }

  /** The workflow whose current round runs this execution as a step's attempt still under way. */
  roundRunning(executionID) {
    for (const workflow of this.app.workspace.record.workflows) {
      if (FINISHED.has(workflow.state) || workflow.state === 'stopping') continue;
      for (const step of [workflow.planner, ...workflow.steps]) {
        const attempt = step.attempts.at(-1);
        if (attempt?.executionID === executionID && !attempt.handled) return workflow;
      }
    }
    return undefined;
  }

  /** A paired device's execution stopped through its own control ends its step's attempt. */
  remoteStopped(remoteID) {
    const current = this.#remoteAttempt(remoteID);
    if (!current) return;
    this.handoffEnded(current.workflow, current.step, current.attempt);
    this.#finish(current.workflow, current.step, current.attempt, current.attempt.summary, true, 'stopped');
  }

  /**
   * A paired device's execution that ran on once its requests were answered completes its step's
   * attempt; `heard` holds the answers it was given, which its summary quotes.
   */
  remoteAccepted(remoteID, heard = []) {
    const current = this.#remoteAttempt(remoteID);
    if (!current) return;
    this.handoffEnded(current.workflow, current.step, current.attempt);
    this.#finish(current.workflow, current.step, current.attempt, withHeard(texts.peerProcessed, heard), false);
  }

  // The step attempt still under way that a paired device's execution runs.
  #remoteAttempt(remoteID) {
    for (const workflow of this.app.workspace.record.workflows) {
      for (const step of workflow.steps) {
        const attempt = step.attempts.at(-1);
        if (attempt?.kind === 'remote' && attempt.executionID === remoteID) return this.#current(workflow.id, step.id, attempt.number);
      }
    }
    return null;
  }

  // Requests of the page

  retry(workflow, step, requestID) {
    step.retries.push({ requestID, at: this.now() });
    step.state = 'ready';
    for (const other of workflow.steps) if (other.state === 'blocked') other.state = 'waiting';
    workflow.state = 'running';
    workflow.error = null;
    this.engine.touch(workflow);
    this.advance(workflow.id);
    this.app.commit();
  }

  edited(workflow, step) {
    step.placementCleared = true;
    this.engine.touch(workflow);
    this.advance(workflow.id);
    this.app.commit();
  }

  confirmed(workflow) {
    const step = workflow.steps.find((each) => each.id === this.options.confirmation);
    if (step) step.queueConfirmed = true;
    workflow.pendingConfirmation = null;
    this.engine.touch(workflow);
    this.advance(workflow.id);
    this.app.commit();
  }

  /** Why the current round's steps are where they are. */
  diagnostics(workflow) {
    const local = this.localID;
    const peer = this.peerID;
    const base = { workflowID: workflow.id, roundRequestID: workflow.roundRequestID || workflow.requestID, workflowVersion: workflow.version };
    if (workflow.planVersion === 0) {
      return { ...base, steps: [{ stepID: 'planner', phase: workflow.state === 'failed' ? 'failed' : 'running', nodeID: local, nodes: [], dependencies: [] }] };
    }
    const steps = workflow.steps.map((step) => {
      const last = step.attempts.at(-1);
      const entry = { stepID: step.id, phase: 'unknown', nodes: [], dependencies: [] };
      if (last?.nodeID) entry.nodeID = last.nodeID;
      const awaited = step.dependsOn.filter((id) => workflow.steps.find((each) => each.id === id)?.state !== 'completed');
      if (step.state === 'completed') entry.phase = 'completed';
      else if (step.state === 'running') entry.phase = workflow.state === 'stopping' ? 'stopping' : 'running';
      else if (step.state === 'failed') entry.phase = 'failed';
      else if (step.state === 'cancelled') entry.phase = 'stopped';
      else if (step.state === 'blocked') Object.assign(entry, { phase: 'dependency', recovery: 'user_action', dependencies: awaited });
      else if (awaited.length > 0) Object.assign(entry, { phase: 'dependency', dependencies: awaited });
      else if (workflow.state === 'paused') entry.phase = 'paused';
      else if (this.options.placementBlocked.includes(step.id) && !step.placementCleared) {
        entry.phase = 'placement';
        entry.nodes = [
          { nodeID: local, reasons: [{ hardware: { requirement: 'minimumMemoryBytes', required: 17_179_869_184, reported: 9_126_805_504 } }, { code: 'software_unavailable', software: 'ffmpeg' }] },
          ...(peer ? [{ nodeID: peer, reasons: [{ code: 'hardware_unavailable' }] }] : []),
        ];
      } else if (workflow.pendingConfirmation) entry.phase = 'confirmation';
      else entry.phase = 'queued';
      return entry;
    });
    return { ...base, steps };
  }
}

/**
 * Ends the planning of the workflow's current round: the planner completes with its checkpoint,
 * its attempt names the finished planning task, and the plan's version goes up.
 */
export function finishPlanning(app, workflow, checkpoint, nodeID) {
  const planner = workflow.planner;
  planner.state = 'completed';
  planner.checkpoint = checkpoint;
  const planning = plannerTask(app, workflow, checkpoint);
  planner.attempts.push(makeAttempt({ number: planner.attempts.length + 1, executionID: planning.id, nodeID, phase: 'completed', summary: checkpoint, atMs: app.now() }));
  workflow.planVersion += 1;
}

/** The finished task that planned a round: the planner's attempt names it like any execution. */
function plannerTask(app, workflow, summary) {
  const task = makeTask({
    title: '规划任务', description: workflow.description, criteria: criteriaOf(workflow), state: 'accepted', creatorID: workflow.creatorID,
    model: workflow.model, projectID: workflow.projectID, collaboration: { workflowID: workflow.id }, atMs: app.now(),
  });
  task.messages.push({ id: randomUUID(), role: 'assistant', text: summary, requestID: workflow.roundRequestID || workflow.requestID, inputFiles: [], truncated: false, timing: { created: app.now(), completed: app.now() } });
  app.workspace.record.tasks.push(task);
  return task;
}

/**
 * A whole read of a library entry, as the task whose tools read it records it: a Wiki entry is
 * read as one document, a Skill as its "SKILL.md".
 */
export function knowledgeRead(entry, nodeID, at) {
  const body = String(entry.body ?? '');
  return {
    id: randomUUID(), reference: { id: entry.id, nodeID, brainID: null }, kind: entry.kind, name: entry.name,
    description: entry.description, category: entry.category, revision: entry.revision,
    file: entry.kind === 'skill' ? 'SKILL.md' : 'MEMORY.md', operation: 'read',
    offset: 0, nextOffset: null, totalCharacters: body.length, contentBytes: Buffer.byteLength(body), at,
  };
}
