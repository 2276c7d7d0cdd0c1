// The writes of the conversation workspace: drafts, new workflows and their messages and control,
// and local tasks (stop, message, requirements, claim, run). Each change is saved and announced
// with an "update" event; the simulated engine carries the work on.
import { randomUUID } from 'node:crypto';

import { openRound } from '../engine/workflow-rounds.mjs';
import { taskFileStore } from '../files/task-file-store.mjs';
import { recallAnswer, rememberAnswer } from '../store/idempotency.mjs';
import { isoTime, makeWorkflow } from '../store/records.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const LIVE_TASK_STATES = new Set(['running', 'waiting_approval', 'waiting_input', 'stopping']);
const FINISHED_WORKFLOW_STATES = new Set(['completed', 'failed', 'stopped']);
const APPROVAL_MODES = new Set(['ask', 'auto', 'full']);
const MESSAGE_QUEUE_LIMIT = 50;
const DRAFT_STORE_LIMIT = 8 * 1024 * 1024;

function touch(app, item) {
  item.version += 1;
  item.updatedAt = isoTime(app.now());
}

function workflowFor(app, user, id) {
  const workflow = app.workspace.workflow(id);
  if (!workflow) throw new HttpError(404, texts.conversationMissing);
  if (!user.owner && workflow.creatorID !== user.id) throw new HttpError(403, texts.conversationReadOnly);
  return workflow;
}

function taskFor(app, user, id) {
  const task = app.workspace.task(id);
  if (!task) throw new HttpError(404, texts.conversationMissing);
  if (!user.owner && task.creatorID !== user.id && task.assigneeID !== user.id) throw new HttpError(403, texts.conversationReadOnly);
  return task;
}

function target(value) {
  if (value === undefined) return { mode: 'automatic' };
  const body = field.objectBody(value);
  if (body.mode === 'automatic') return { mode: 'automatic' };
  if ((body.mode === 'preferred' || body.mode === 'locked') && typeof body.nodeID === 'string' && /^[A-Za-z0-9_-]{32}$/.test(body.nodeID)) {
    return { mode: body.mode, nodeID: body.nodeID };
  }
  throw field.invalid();
}

/** The descriptors of a message's attached uploads; refused when one is missing or incomplete. */
function attachedFiles(app, ids) {
  const files = taskFileStore(app).attachments(field.idList(ids));
  if (!files) throw new HttpError(409, texts.attachmentIncomplete);
  return files;
}

function canRetryPlanning(workflow) {
  const last = workflow.planner.attempts.at(-1);
  return workflow.state === 'failed' && workflow.planVersion === 0 && workflow.steps.length === 0
    && workflow.planner.state === 'failed' && last !== undefined && last.handled
    && (last.phase === 'completed' || last.phase === 'failed') && workflow.planner.attempts.length < 16;
}

export function addConversationRoutes(router) {
  router.add('POST', '/ui/drafts', ({ app, user, body }) => {
    const { value } = field.objectBody(body);
    if (value !== null && (typeof value !== 'string' || value.length > DRAFT_STORE_LIMIT)) throw field.invalid();
    app.workspace.record.draftsByUser[user.id] = value;
    app.workspace.saveSoon();
    return {};
  });

  router.add('POST', '/workflows', ({ app, user, body }) => {
    field.objectBody(body);
    const id = field.requestID(body.requestID);
    const key = `workflows|${user.id}|${id}`;
    const earlier = recallAnswer(app.workspace.record, key);
    if (earlier) return earlier;
    const approvalMode = body.approvalMode ?? 'ask';
    if (!APPROVAL_MODES.has(approvalMode)) throw field.invalid();
    const workflow = makeWorkflow({
      title: field.text(body.title, { max: 200 }).trim(),
      description: field.text(body.description),
      requestID: id,
      creatorID: user.id,
      originNodeID: app.workspace.record.network.local?.id ?? null,
      projectID: field.textOrNull(body.projectID),
      model: field.textOrNull(body.model),
      inputFiles: attachedFiles(app, body.attachmentIDs),
      atMs: app.now(),
      ...field.reasoningOption(body),
    });
    workflow.criteria = field.optionalText(body.criteria, { max: 4000 }) ?? '';
    workflow.approvalMode = approvalMode;
    workflow.target = target(body.target);
    app.workspace.record.workflows.push(workflow);
    const answer = { id: workflow.id };
    rememberAnswer(app.workspace.record, key, answer, isoTime(app.now()));
    app.commit();
    app.engine.planRound(workflow.id);
    return answer;
  });

  router.add('POST', '/workflows/{id}/messages', ({ app, user, body, params }) => {
    field.objectBody(body);
    const workflow = workflowFor(app, user, params.id);
    const id = field.requestID(body.requestID);
    const known = workflow.requestID === id || workflow.messages.some((message) => message.requestID === id);
    if (known) return {};
    const message = {
      requestID: id, state: 'queued', text: field.text(body.text), inputFiles: attachedFiles(app, body.attachmentIDs),
    };
    if (workflow.creatorID === user.id && 'model' in body) {
      message.model = field.textOrNull(body.model);
      Object.assign(message, field.reasoningOption(body));
    }
    const queued = workflow.messages.filter((candidate) => candidate.state === 'queued').length;
    if (queued >= MESSAGE_QUEUE_LIMIT) throw new HttpError(409, 'workflow_message_queue_full');
    workflow.messages.push(message);
    if (FINISHED_WORKFLOW_STATES.has(workflow.state) && !workflow.queuePaused) {
      openRound(workflow, message, isoTime(app.now()));
      touch(app, workflow);
      app.commit();
      app.engine.planRound(workflow.id);
    } else {
      touch(app, workflow);
      app.commit();
    }
    return {};
  });

  router.add('POST', '/workflows/{id}/control', ({ app, user, body, params }) => {
    field.objectBody(body);
    const workflow = workflowFor(app, user, params.id);
    if (body.version !== undefined && body.version !== workflow.version) throw new HttpError(409, 'workflow_version_conflict');
    switch (body.action) {
      case 'stop':
        if (workflow.state === 'stopping' || FINISHED_WORKFLOW_STATES.has(workflow.state)) return {};
        app.engine.stopWorkflow(workflow.id);
        return {};
      case 'pause':
        if (workflow.state === 'paused') return {};
        if (workflow.state !== 'running' && workflow.state !== 'planning') throw new HttpError(409, texts.workflowNotStoppable);
        workflow.state = 'paused';
        touch(app, workflow);
        app.commit();
        return {};
      case 'resume':
        if (workflow.state !== 'paused') {
          if (workflow.state === 'running' || workflow.state === 'planning') return {};
          throw new HttpError(409, texts.workflowNotResumable);
        }
        workflow.state = workflow.planVersion === 0 ? 'planning' : 'running';
        touch(app, workflow);
        app.commit();
        if (workflow.state === 'planning') app.engine.planRound(workflow.id);
        else app.engine.workflows.advance(workflow.id);
        return {};
      case 'retry_planning':
        if (!canRetryPlanning(workflow)) throw new HttpError(409, 'workflow_retry_changed');
        workflow.planner = { ...workflow.planner, state: 'running' };
        workflow.state = 'planning';
        workflow.error = null;
        touch(app, workflow);
        app.commit();
        app.engine.planRound(workflow.id);
        return {};
      default:
        throw field.invalid();
    }
  });

  router.add('POST', '/tasks/{id}/stop', ({ app, user, params }) => {
    const task = taskFor(app, user, params.id);
    app.engine.stopTask(task.id);
    return app.workspace.task(task.id);
  });

  router.add('POST', '/tasks/{id}/messages', ({ app, user, body, params }) => {
    field.objectBody(body);
    field.confirmed(body);
    const task = taskFor(app, user, params.id);
    const id = field.requestID(body.requestID);
    if (task.messages.some((message) => message.role === 'user' && message.requestID === id)) return {};
    if (LIVE_TASK_STATES.has(task.state) || app.queue.entryOfTask(task.id)) throw new HttpError(409, texts.taskBusy);
    const text = field.text(body.text);
    if ('model' in body) task.model = field.textOrNull(body.model);
    Object.assign(task, field.reasoningOption(body));
    task.messages.push({ id: randomUUID(), role: 'user', text, requestID: id, inputFiles: [], truncated: false, timing: { created: app.now() } });
    touch(app, task);
    app.commit();
    app.engine.runTask(task.id, { prompt: text, requestID: id });
    return {};
  });

  router.add('POST', '/tasks/{id}/requirements', ({ app, user, body, params }) => {
    const task = taskFor(app, user, params.id);
    const text = field.text(field.objectBody(body).text);
    task.description = `${task.description}\n\n${text.trim()}`;
    touch(app, task);
    app.commit();
    return task;
  });

  router.add('POST', '/tasks/{id}/claim', ({ app, user, params }) => {
    const task = taskFor(app, user, params.id);
    if (task.state !== 'open') {
      if (task.assigneeID === user.id) return {};
      throw new HttpError(409, texts.taskNotOpen);
    }
    task.state = 'ready';
    task.assigneeID = user.id;
    touch(app, task);
    app.commit();
    return {};
  });

  router.add('POST', '/tasks/{id}/run', ({ app, user, body, params }) => {
    field.objectBody(body);
    field.confirmed(body);
    const task = taskFor(app, user, params.id);
    if (task.state === 'open') throw new HttpError(409, texts.taskNotRunnable);
    if (LIVE_TASK_STATES.has(task.state) || app.queue.entryOfTask(task.id)) throw new HttpError(409, texts.taskBusy);
    const addition = field.optionalText(body.addition);
    const prompt = addition !== undefined && addition.trim() !== '' ? addition : task.description;
    const requestID = randomUUID();
    if (task.sessionID !== '' && addition !== undefined && addition.trim() !== '') {
      task.messages.push({ id: randomUUID(), role: 'user', text: addition, requestID, inputFiles: [], truncated: false, timing: { created: app.now() } });
    }
    touch(app, task);
    app.commit();
    app.engine.runTask(task.id, { prompt, requestID });
    return {};
  });
}

