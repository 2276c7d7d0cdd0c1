// Makes sent requests come alive without an AI engine: a new workflow round is planned into one
// step, the step's task runs and streams its assistant reply through "task-stream" events, and the
// round completes. Local tasks that are run or messaged stream a reply the same way.
import { randomBytes, randomUUID } from 'node:crypto';

import { taskFileStore } from '../files/task-file-store.mjs';
import { fillText, texts } from '../http/texts.mjs';
import { criteriaOf, isoTime, makeAttempt, makeMessage, makeStep, makeTask } from '../store/records.mjs';
import { firstLine, lastReply, refusedAction, replyFor, restOfReply, streamPieces, withHeard } from './reply-text.mjs';
import { writeReplyFile } from './result-files.mjs';
import { finishPlanning, UNCONFIRMED, WorkflowRunner } from './workflow-runner.mjs';
import { openRound, roundInputFiles } from './workflow-rounds.mjs';

export const DEFAULT_PACING = { stepDelayMs: 700, streamChunkMs: 90, chunkCharacters: 6, remoteRunMs: 2500 };

export const LIVE = new Set(['running', 'waiting_approval', 'waiting_input', 'stopping']);
// A paired device's execution can be stopped, and what it asked answered, in these states: an
// interrupted one too, as a local run. Out of them it has ended.
export const LIVE_REMOTE = new Set([...LIVE, 'interrupted']);
const WAITING = new Set(['waiting_approval', 'waiting_input']);
// The blocker each kind of run counts as (a key of `runs` names its kind before the colon).
const RUN_KINDS = new Map([['task', 'tasks'], ['workflow', 'workflows'], ['remote', 'remoteTasks'], ['remote-answer', 'remoteTasks']]);

export class SimulatedEngine {
  /**
   * @param {{ workspace: object, events: object, now: () => number, commit: (event?: string) => void, queue: object }} app
   * @param {{ stepDelayMs?: number, streamChunkMs?: number, chunkCharacters?: number, remoteRunMs?: number,
   *           setTimeout?: Function, clearTimeout?: Function }} options
   */
  constructor(app, options = {}) {
    this.app = app;
    this.pacing = { ...DEFAULT_PACING, ...pick(options, ['stepDelayMs', 'streamChunkMs', 'chunkCharacters', 'remoteRunMs']) };
    this.schedule = options.setTimeout ?? setTimeout;
    this.cancel = options.clearTimeout ?? clearTimeout;
    this.runs = new Map();
    this.waitingStarts = new Map();
    // Runs held on an approval or a question, continued once every request is answered.
    this.held = new Map();
    // Answers to the questions of a task (or of a paired device's execution) that its next reply
    // has not quoted yet.
    this.heard = new Map();
    // What a paired device's execution started by a supplement answers: the supplement, not the
    // task's first request.
    this.remotePrompts = new Map();
    this.closed = false;
    this.workflows = new WorkflowRunner(this, options.workflow);
  }

  get record() {
    return this.app.workspace.record;
  }

  now() {
    return isoTime(this.app.now());
  }

  touch(item) {
    item.version += 1;
    item.updatedAt = this.now();
  }

  /**
   * Runs `work` after `delay` as a part of the run named `key`. A run is listed in `runs` while a
   * part of it is still to come, so a run whose last part has run is no longer counted as work.
   */
  later(key, delay, work) {
    if (this.closed) return;
    const run = this.runs.get(key) ?? new Set();
    this.runs.set(key, run);
    const timer = this.schedule(() => {
      run.delete(timer);
      if (run.size === 0 && this.runs.get(key) === run) this.runs.delete(key);
      if (this.closed) return;
      try {
        work();
      } catch (error) {
        process.stderr.write(`stand-in engine: ${error?.stack ?? error}\n`);
      }
    }, delay);
    timer?.unref?.();
    run.add(timer);
  }

  cancelRun(key) {
    for (const timer of this.runs.get(key) ?? []) this.cancel(timer);
    this.runs.delete(key);
  }

  /**
   * The work under way that keeps the service from closing, by kind: what is still to come of
   * local runs, workflow rounds and paired devices' executions, and the runs that wait in the node
   * queue to start.
   */
  blockers() {
    const counts = { tasks: 0, queues: this.waitingStarts.size, workflows: 0, remoteTasks: 0 };
    for (const key of this.runs.keys()) counts[RUN_KINDS.get(key.split(':')[0]) ?? 'tasks'] += 1;
    return counts;
  }

  close() {
    this.closed = true;
    for (const key of [...this.runs.keys()]) this.cancelRun(key);
  }

  /**
   * After a restart nothing runs any more: runs that were live are interrupted (their result is
   * unconfirmed), their queue entries are gone, a round being planned is planned again and a stop
   * under way has ended. A task that waits for a person's approval or answer still waits: its
   * requests are in its record, and answering them runs it on.
   */
  recoverAfterRestart() {
    const interrupted = new Set();
    for (const task of this.record.tasks) {
      if (task.state === 'running' || task.state === 'stopping') {
        task.state = 'interrupted';
        this.touch(task);
        interrupted.add(task.id);
      }
    }
    // A paired device's execution of a workflow step is followed by this process only: after a
    // restart its outcome is unknown.
    const remoteSteps = new Set(this.record.workflows.flatMap((workflow) => workflow.steps)
      .flatMap((step) => step.attempts.filter((attempt) => attempt.kind === 'remote').map((attempt) => attempt.executionID)));
    for (const remote of this.record.network.remoteTasks) {
      if (remoteSteps.has(remote.id) && LIVE.has(remote.executionState)) {
        remote.executionState = 'interrupted';
        remote.updatedAt = this.now();
        interrupted.add(remote.id);
      }
      // An answer on its way to the device went with the process that was sending it: what it
      // answered is still open, to be answered again.
      if (remote.controlPending) {
        remote.controlPending = false;
        remote.updatedAt = this.now();
      }
    }
    const queue = this.record.nodeQueue;
    if (queue.entries.length > 0) {
      queue.entries = [];
      queue.version += 1;
    }
    for (const workflow of this.record.workflows) {
      if (workflow.state === 'planning') this.planRound(workflow.id);
      if (workflow.state === 'stopping') {
        workflow.state = 'stopped';
        this.touch(workflow);
      }
      for (const step of workflow.steps) {
        const attempt = step.attempts.at(-1);
        if (attempt && !attempt.handled && interrupted.has(attempt.executionID)) {
          Object.assign(attempt, { phase: 'unknown', error: UNCONFIRMED, updatedAt: this.now() });
          workflow.error = UNCONFIRMED;
          this.touch(workflow);
        }
      }
    }
    this.app.workspace.save();
  }

  // Workflows

  /** Plans the workflow's current round after a moment. */
  planRound(workflowID) {
    if (this.workflows.holdsFirstPlan(workflowID)) return;
    this.later(`workflow:${workflowID}`, this.pacing.stepDelayMs, () => (this.workflows.enabled ? this.workflows.plan(workflowID) : this.#plan(workflowID)));
  }

  #plan(workflowID) {
    const workflow = this.app.workspace.workflow(workflowID);
    if (!workflow || workflow.state !== 'planning') return;
    const localID = this.record.network.local?.id ?? null;
    finishPlanning(this.app, workflow, '计划包含 1 个步骤', localID);
    workflow.summary = '由一个步骤完成这次请求。';
    const roundRequestID = workflow.roundRequestID || workflow.requestID;
    const task = makeTask({
      title: workflow.title, description: workflow.description, criteria: criteriaOf(workflow), state: 'ready',
      creatorID: workflow.creatorID, model: workflow.model, reasoningEffort: workflow.reasoningEffort,
      projectID: workflow.projectID, collaboration: { workflowID }, atMs: this.app.now(),
    });
    const inputFiles = roundInputFiles(workflow);
    task.inputFiles = inputFiles;
    task.messages.push(makeMessage({ role: 'user', text: workflow.description, requestID: roundRequestID, createdMs: this.app.now(), inputFiles }));
    this.record.tasks.push(task);
    const step = makeStep({ id: `step-${workflow.planVersion}`, title: workflow.title, instructions: workflow.description, state: 'running', nodeID: localID });
    const attempt = makeAttempt({ executionID: task.id, nodeID: localID, phase: 'running', atMs: this.app.now() });
    attempt.inputFiles = inputFiles;
    taskFileStore(this.app).addInputs(`local:${task.id}`, inputFiles);
    step.attempts.push(attempt);
    workflow.steps = [step];
    workflow.state = 'running';
    this.touch(workflow);
    this.app.commit();
    this.runTask(task.id, { prompt: workflow.description, requestID: roundRequestID, onDone: (done) => this.#stepDone(workflowID, step.id, done) });
  }

  #stepDone(workflowID, stepID, task) {
    const workflow = this.app.workspace.workflow(workflowID);
    const step = workflow?.steps.find((candidate) => candidate.id === stepID);
    if (!workflow || !step || workflow.state === 'stopping' || workflow.state === 'stopped') return;
    const attempt = step.attempts.at(-1);
    // The outcome carries the whole reply, as the final response of the round.
    const summary = lastReply(task);
    Object.assign(attempt, { phase: 'completed', handled: true, summary, outcome: { kind: 'completed', summary }, updatedAt: this.now() });
    attempt.outputFiles = [writeReplyFile(this.app, task)];
    step.state = 'completed';
    step.checkpoint = summary;
    workflow.state = 'completed';
    this.touch(workflow);
    this.app.commit();
    this.startNextQueuedRound(workflowID);
  }

  /** A finished workflow takes its next queued message as a new round. */
  startNextQueuedRound(workflowID) {
    const workflow = this.app.workspace.workflow(workflowID);
    if (!workflow || !['completed', 'failed', 'stopped'].includes(workflow.state) || workflow.queuePaused) return false;
    const next = workflow.messages.find((message) => message.state === 'queued');
    if (!next) return false;
    openRound(workflow, next, this.now());
    this.touch(workflow);
    this.app.commit();
    this.planRound(workflowID);
    return true;
  }

  /** Stops a workflow: it shows "stopping" until its running step has stopped. */
  stopWorkflow(workflowID) {
    const workflow = this.app.workspace.workflow(workflowID);
    workflow.state = 'stopping';
    this.touch(workflow);
    this.app.commit();
    this.later(`workflow:${workflowID}`, this.pacing.stepDelayMs, () => {
      const current = this.app.workspace.workflow(workflowID);
      if (current?.state === 'stopping') this.#endRoundStopped(current);
    });
  }

  /**
   * Ends a stopping workflow's round: what still runs stops and keeps what it streamed, what has
   * not started is cancelled, and the next queued message, if any, opens a new round.
   */
  #endRoundStopped(workflow) {
    this.cancelRun(`workflow:${workflow.id}`);
    for (const step of [workflow.planner, ...workflow.steps]) {
      const attempt = step.attempts.at(-1);
      if (attempt && !attempt.handled) {
        if (attempt.kind === 'local') {
          this.#stopRun(attempt.executionID);
          keepPartialReply(step, attempt, this.app.workspace.task(attempt.executionID));
        } else {
          this.stopRemoteTask(attempt.executionID, { commit: false });
          this.workflows.handoffEnded(workflow, step, attempt);
        }
        Object.assign(attempt, { phase: 'stopped', handled: true, updatedAt: this.now() });
      }
      if (['waiting', 'ready', 'running'].includes(step.state)) step.state = 'cancelled';
    }
    workflow.state = 'stopped';
    this.touch(workflow);
    this.app.commit();
    this.startNextQueuedRound(workflow.id);
  }

  // Tasks

  /**
   * Runs a task: it enters the node queue and, once admitted, streams its reply and ends accepted.
   * No person reviews what this engine makes up, and a run left in review would wait for an
   * acceptance that nothing offers, keeping its conversation out of the recycle bin.
   * @param {string} taskID
   * @param {{ prompt: string, requestID?: string, onDone?: (task: object) => void }} run
   */
  runTask(taskID, run) {
    const task = this.app.workspace.task(taskID);
    if (!task) return;
    const entry = this.app.queue.enqueue({ kind: 'local', taskID }, taskID);
    const start = () => this.#startRun(taskID, run);
    if (entry.state === 'admitted') start();
    else {
      this.waitingStarts.set(taskID, start);
      this.app.commit();
    }
  }

  /** Starts the runs the queue admitted (after a resume). */
  admitWaiting() {
    for (const entry of this.app.queue.admitWaiting()) {
      const start = this.waitingStarts.get(entry.localTaskID);
      this.waitingStarts.delete(entry.localTaskID);
      start?.();
    }
  }

  #startRun(taskID, { prompt, requestID = '', onDone }) {
    const task = this.app.workspace.task(taskID);
    if (!task) return;
    let heard = this.#takeHeard(taskID);
    if (task.sessionID === '') task.sessionID = `ses_${randomBytes(9).toString('base64url')}`;
    task.runAfter = (Number(task.runAfter) || 0) + 1;
    task.state = 'running';
    task.error = null;
    const message = makeMessage({ role: 'assistant', text: '', requestID, createdMs: this.app.now() });
    message.streamVersion = 0;
    task.messages.push(message);
    this.touch(task);
    this.app.commit();
    const pieces = streamPieces(replyFor(prompt, heard), this.pacing.chunkCharacters);
    this.app.activity?.inputConfirmed(String(prompt ?? '').length);
    const key = `task:${taskID}`;
    const sendPiece = (index) => {
      const current = this.app.workspace.task(taskID);
      if (!current || current.state !== 'running') return;
      const live = current.messages.find((candidate) => candidate.id === message.id);
      if (this.#holdOnRequests(current, () => sendPiece(index))) return;
      // Answers given while the run was held: the rest of the reply goes on with them.
      const heardNow = this.#takeHeard(taskID);
      if (heardNow.length > 0) {
        const rest = restOfReply({ prompt, sent: pieces.slice(0, index).join(''), unsent: pieces.slice(index).join(''), heard, heardNow });
        heard = [...heard, ...heardNow];
        pieces.splice(index, pieces.length - index, ...streamPieces(rest, this.pacing.chunkCharacters));
      }
      if (index < pieces.length) {
        live.text += pieces[index];
            live.streamVersion += 1;
        this.app.events.broadcast('task-stream', { taskID, sessionID: current.sessionID, runAfter: current.runAfter, message: live });
        this.app.activity?.streamed(taskID, pieces[index].length);
        this.later(key, this.pacing.streamChunkMs, () => sendPiece(index + 1));
        return;
      }
      live.timing = { ...live.timing, completed: this.app.now(), outputTokens: Math.ceil(live.text.length / 2), reasoningTokens: 0 };
      live.streamVersion += 1;
      current.state = 'accepted';
      if (!current.collaboration) writeReplyFile(this.app, current);
      this.touch(current);
      this.app.queue.finish(taskID);
      this.runs.delete(key);
      this.app.commit();
      onDone?.(current);
    };
    this.later(key, this.pacing.streamChunkMs, () => sendPiece(0));
  }

  /** A task with open approvals or questions waits for them; the run goes on once answered. */
  #holdOnRequests(task, resume) {
    const waiting = task.approvals.length > 0 ? 'waiting_approval' : task.questions.length > 0 ? 'waiting_input' : null;
    if (!waiting) return false;
    this.held.set(task.id, resume);
    if (task.state !== waiting) {
      task.state = waiting;
      this.touch(task);
      this.app.commit();
    }
    return true;
  }

  #hear(id, heard) {
    if (heard.length > 0) this.heard.set(id, [...(this.heard.get(id) ?? []), ...heard]);
  }

  #takeHeard(id) {
    const heard = this.heard.get(id) ?? [];
    this.heard.delete(id);
    return heard;
  }

  /**
   * An approval or question of a local task was answered; `heard` holds the answers to a
   * question set ({question, answer}), which the run's reply takes up.
   */
  requestAnswered(taskID, heard = []) {
    const task = this.app.workspace.task(taskID);
    if (!task) return;
    this.#hear(taskID, heard);
    this.touch(task);
    const resume = this.held.get(taskID);
    if (task.approvals.length > 0 || task.questions.length > 0) {
      task.state = task.approvals.length > 0 ? 'waiting_approval' : 'waiting_input';
      this.app.commit();
      return;
    }
    this.held.delete(taskID);
    if (task.state === 'waiting_approval' || task.state === 'waiting_input') {
      task.state = 'running';
      this.app.commit();
      if (resume) this.later(`task:${taskID}`, this.pacing.streamChunkMs, resume);
      else this.#continueWithoutRun(task);
    } else {
      this.app.commit();
    }
  }

  // A task that was left waiting without a run of this process (a seeded one) continues as a new
  // run of the same session, answering the same request: the reply it left ends where it is.
  #continueWithoutRun(task) {
    endStreaming(task, this.app.now());
    task.state = 'ready';
    this.app.queue.finish(task.id);
    this.runTask(task.id, { prompt: task.description, requestID: lastRequestID(task) });
  }

  /**
   * An approval of a local task was refused: the run ends stopped without the refused action, and
   * its reply says so. A workflow's round that the run belongs to stops with it.
   */
  requestRefused(taskID, approval) {
    const task = this.app.workspace.task(taskID);
    if (!task) return;
    if (this.#runsOrWaits(task)) {
      this.#stopWithRound(taskID, () => {
        endReply(task, replyOnRefusal(approval), this.app.now());
        this.#stopRun(taskID);
      });
    } else {
      this.touch(task);
    }
    this.app.commit();
  }

  /**
   * Ends the execution a person refused or stopped through `stop`, then the round it runs in, if
   * any, as stopped: nothing of the round is reported completed.
   */
  #stopWithRound(executionID, stop) {
    const workflow = this.workflows.roundRunning(executionID);
    // A stopping round ignores what its executions report, so the stop below settles nothing.
    if (workflow) workflow.state = 'stopping';
    stop();
    if (workflow) this.#endRoundStopped(workflow);
  }

  /**
   * The device that runs a remote task takes an answer after a moment. A refused approval ends
   * its execution stopped, as a local run ends; answers to its questions are what its reply goes
   * on with, as a local run's are.
   * @param {{ kind: 'permission' | 'question', requestID: string, reply?: string, heard?: {question: string, answer: string}[] }} answer
   */
  deliverRemoteAnswer(id, { kind, requestID, reply, heard = [] }) {
    this.later(`remote-answer:${id}`, this.pacing.stepDelayMs, () => {
      const task = this.remoteTask(id);
      if (!task) return;
      const key = kind === 'permission' ? 'remoteApprovals' : 'remoteQuestions';
      const request = task[key].find((candidate) => candidate.id === requestID);
      task[key] = task[key].filter((candidate) => candidate.id !== requestID);
      task.controlPending = false;
      task.updatedAt = this.now();
      if (request && kind === 'question') this.#hear(id, heard);
      if (kind === 'permission' && reply === 'reject' && request && LIVE_REMOTE.has(task.executionState)) {
        this.#stopWithRound(id, () => {
          task.executionSummary = fillText(texts.executionRefused, { value1: refusedAction(request) });
          this.stopRemoteTask(id, { commit: false });
        });
      } else if (WAITING.has(task.executionState) && task.remoteApprovals.length === 0 && task.remoteQuestions.length === 0) {
        // Nothing is asked any more: the device runs on and ends as a run it started itself.
        task.executionState = 'running';
        this.#finishRemoteRun(id);
      }
      this.app.commit('network');
    });
  }

  // A run that a stop ends: one under way, interrupted, or waiting in the node queue.
  #runsOrWaits(task) {
    return LIVE.has(task.state) || task.state === 'interrupted' || this.app.queue.entryOfTask(task.id) !== undefined;
  }

  /**
   * A person stops a task at once; its partial reply stays. A workflow's round whose step it runs
   * stops with it. Answers whether it was live.
   */
  stopTask(taskID, { commit = true } = {}) {
    let live = false;
    this.#stopWithRound(taskID, () => {
      live = this.#stopRun(taskID);
    });
    if (commit) this.app.commit();
    return live;
  }

  /**
   * The node-queue entry a run waited in ended before it started (the person cancelled or
   * rejected it): the run never starts, and a workflow's round whose step it was to run stops.
   */
  queueEntryEnded(taskID) {
    this.#stopWithRound(taskID, () => this.waitingStarts.delete(taskID));
  }

  // Stops a run at once, without its round; its partial reply stays. Answers whether it was live.
  #stopRun(taskID) {
    this.cancelRun(`task:${taskID}`);
    this.held.delete(taskID);
    this.heard.delete(taskID);
    this.waitingStarts.delete(taskID);
    const task = this.app.workspace.task(taskID);
    if (!task || !this.#runsOrWaits(task)) return false;
    endStreaming(task, this.app.now());
    // The stopped run asks nothing more: its open approvals and questions end with it, so what is
    // sent next runs on its own and no card waits for an answer that nothing would read.
    task.approvals = [];
    task.questions = [];
    task.state = 'stopped';
    this.touch(task);
    this.app.queue.finish(taskID);
    return true;
  }

  // Remote tasks sent to paired devices

  remoteTask(id) {
    return this.record.network.remoteTasks.find((task) => task.id === id);
  }

  /**
   * The paired device accepts the task, runs one execution and reports it accepted, as a local run
   * ends. `prompt`, when given, is what the execution answers (a supplement), else the task's request.
   */
  runRemoteTask(id, prompt) {
    const key = `remote:${id}`;
    this.later(key, this.pacing.stepDelayMs, () => {
      const task = this.remoteTask(id);
      if (!task || task.status === 'cancelled') return;
      const at = this.now();
      // A new execution asks its own questions: nothing the one before asked waits on it.
      this.#endRemoteRequests(task);
      if (prompt === undefined) this.remotePrompts.delete(id);
      else this.remotePrompts.set(id, prompt);
      Object.assign(task, {
        status: 'accepted', deliveryPending: false, transmissionState: 'delivered', deliveredAt: task.deliveredAt ?? at,
        // What the execution before reported is not this one's: it says it runs until it ends.
        executionSequence: task.executionSequence + 1, executionState: 'running', executionSummary: texts.peerProcessing, updatedAt: at,
        queueReceipt: { state: 'admitted', position: null, reason: null, updatedAt: at },
      });
      this.app.commit('network');
      this.#finishRemoteRun(id);
    });
  }

  // A paired device's running execution ends accepted after a while; a workflow's step it runs
  // completes with it.
  #finishRemoteRun(id) {
    this.later(`remote:${id}`, this.pacing.remoteRunMs, () => {
      const current = this.remoteTask(id);
      if (!current || current.executionState !== 'running') return;
      const heard = this.#takeHeard(id);
      const prompt = this.remotePrompts.get(id) ?? current.description;
      this.remotePrompts.delete(id);
      Object.assign(current, { executionState: 'accepted', executionSummary: withHeard(firstLine(replyFor(prompt)), heard), updatedAt: this.now() });
      this.workflows.remoteAccepted(id, heard);
      this.app.commit('network');
    });
  }

  /**
   * Stops a paired device's execution. Like a local run's stop, it ends what the execution still
   * asked: its open approvals and questions go, and an answer on its way to them is not delivered.
   * A summary that said the device is processing now says it stopped.
   */
  stopRemoteTask(id, { commit = true } = {}) {
    this.cancelRun(`remote:${id}`);
    this.remotePrompts.delete(id);
    const task = this.remoteTask(id);
    if (!task || !LIVE_REMOTE.has(task.executionState)) return;
    this.#endRemoteRequests(task);
    Object.assign(task, { executionState: 'stopped', updatedAt: this.now() });
    if (task.executionSummary === texts.peerProcessing) task.executionSummary = texts.stoppedOnRequest;
    this.workflows.remoteStopped(id);
    if (commit) this.app.commit('network');
  }

  // What a paired device's execution asked ends with it: its approvals and questions, an answer
  // still on its way to them, and answers its reply has not taken up.
  #endRemoteRequests(task) {
    this.cancelRun(`remote-answer:${task.id}`);
    this.heard.delete(task.id);
    Object.assign(task, { remoteApprovals: [], remoteQuestions: [], controlPending: false });
  }
}

// What a stopped execution had streamed stays its record: the attempt's summary and the step's
// checkpoint, so the round and its export still show it.
function keepPartialReply(step, attempt, task) {
  const partial = lastReply(task);
  if (partial.trim() === '') return;
  attempt.summary = partial;
  step.checkpoint = partial;
}

// What a run's reply says when the person refused what it asked.
function replyOnRefusal(approval) {
  return `${fillText(texts.executionRefused, { value1: refusedAction(approval) })}\n\n如需继续，可以再次运行，或发送补充说明换一种做法。`;
}

/**
 * Ends a task's reply with `text`: the reply still under way takes it as its last paragraph; a
 * task without one (left waiting by an earlier process) gets a reply of its own.
 */
function endReply(task, text, nowMs) {
  const last = task.messages.at(-1);
  if (last?.role === 'assistant' && last.timing?.completed === undefined) {
    setReplyText(last, last.text.trim() === '' ? text : `${last.text}\n\n${text}`);
    last.streamVersion = (last.streamVersion ?? 0) + 1;
    return;
  }
  task.messages.push(makeMessage({ role: 'assistant', text, requestID: lastRequestID(task), createdMs: nowMs }));
}

/** The request a task's latest message of the person's made, which what runs now answers. */
function lastRequestID(task) {
  return task.messages.findLast((message) => message.role === 'user')?.requestID ?? '';
}

/** A reply still under way (its last message) ends where it is: it no longer reads as running. */
function endStreaming(task, nowMs) {
  const last = task.messages.at(-1);
  if (last?.role === 'assistant' && last.timing && last.timing.completed === undefined) {
    last.timing.completed = nowMs;
    last.streamVersion = (last.streamVersion ?? 0) + 1;
  }
}

function setReplyText(message, text) {
  message.text = text;
  const part = message.parts?.findLast((each) => each.type === 'text');
  if (part) part.text = text;
}

function pick(source, keys) {
  const picked = {};
  for (const key of keys) if (Number.isFinite(source?.[key]) && source[key] >= 0) picked[key] = source[key];
  return picked;
}
