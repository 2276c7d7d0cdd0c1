// The workflow requests beyond sending and controlling: the message queue's control, step retries
// and edits, the queue confirmation of a busy device, and the recovery diagnostics.
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const FINISHED = new Set(['completed', 'failed', 'stopped']);
const SETTLED_PHASES = new Set(['completed', 'failed', 'stopped']);
const STEP_ATTEMPT_LIMIT = 16;
const NODE_ID = /^[A-Za-z0-9_-]{32}$/;

function workflowFor(app, user, id) {
  const workflow = app.workspace.workflow(id);
  if (!workflow) throw new HttpError(404, texts.conversationMissing);
  if (!user.owner && workflow.creatorID !== user.id) throw new HttpError(403, texts.conversationReadOnly);
  return workflow;
}

const conflict = (code) => new HttpError(409, code);

function roundOf(workflow) {
  return workflow.roundRequestID || workflow.requestID;
}

function retryable(workflow, step) {
  return workflow.state === 'failed' && workflow.planVersion > 0 && step.state === 'failed'
    && step.attempts.length < STEP_ATTEMPT_LIMIT && step.retries.length < STEP_ATTEMPT_LIMIT;
}

function allSettled(workflow) {
  return [workflow.planner, ...workflow.steps].every((step) => step.attempts.every((attempt) => attempt.handled && SETTLED_PHASES.has(attempt.phase)));
}

export function addWorkflowRoutes(router) {
  router.add('POST', '/workflows/{id}/messages/control', ({ app, user, body, params }) => {
    field.objectBody(body);
    const workflow = workflowFor(app, user, params.id);
    if (body.action === 'resume') {
      workflow.queuePaused = false;
      workflow.queueError = null;
      app.engine.touch(workflow);
      app.commit();
      app.engine.startNextQueuedRound(workflow.id);
      return {};
    }
    if (body.action !== 'cancel') throw field.invalid();
    const id = field.requestID(body.requestID);
    const message = workflow.messages.find((candidate) => candidate.requestID === id);
    if (!message) return {};
    if (message.state !== 'queued' || id === roundOf(workflow)) throw conflict('workflow_message_started');
    workflow.messages = workflow.messages.filter((candidate) => candidate !== message);
    app.engine.touch(workflow);
    app.commit();
    return {};
  });

  router.add('POST', '/workflows/{id}/steps/retry', ({ app, user, body, params }) => {
    field.objectBody(body);
    const workflow = workflowFor(app, user, params.id);
    const requestID = field.requestID(body.requestID);
    const stepID = field.text(body.stepID, { max: 200 });
    const step = workflow.steps.find((candidate) => candidate.id === stepID);
    // A repeat of a retry that was taken is answered as taken.
    if (step?.retries.some((retry) => retry.requestID === requestID)) return {};
    if (!step || body.version !== workflow.version || body.roundRequestID !== roundOf(workflow) || body.attempt !== step.attempts.length) {
      throw conflict('workflow_retry_changed');
    }
    if (!allSettled(workflow)) throw conflict('workflow_retry_unconfirmed');
    if (!retryable(workflow, step)) throw conflict('workflow_retry_changed');
    app.engine.workflows.retry(workflow, step, requestID);
    return {};
  });

  router.add('POST', '/workflows/{id}/steps', ({ app, user, body, params }) => {
    field.objectBody(body);
    const workflow = workflowFor(app, user, params.id);
    const draft = field.objectBody(body.step);
    if (body.version !== workflow.version) throw conflict('workflow_version_conflict');
    const step = workflow.steps.find((candidate) => candidate.id === draft.id);
    if (!step) throw conflict('workflow_version_conflict');
    if (step.attempts.length > 0 || FINISHED.has(workflow.state) || workflow.state === 'stopping') throw conflict('workflow_step_started');
    const title = field.text(draft.title, { max: 160 }).trim();
    const instructions = field.text(draft.instructions, { max: 12_000 }).trim();
    if (title === '' || instructions === '') throw field.invalid();
    const others = new Set(workflow.steps.filter((candidate) => candidate !== step).map((candidate) => candidate.id));
    if (!Array.isArray(draft.dependsOn) || !draft.dependsOn.every((id) => others.has(id))) throw field.invalid();
    if (draft.nodeID !== null && !(typeof draft.nodeID === 'string' && NODE_ID.test(draft.nodeID))) throw field.invalid();
    Object.assign(step, { title, instructions, dependsOn: [...new Set(draft.dependsOn)], nodeID: draft.nodeID });
    app.engine.workflows.edited(workflow, step);
    return {};
  });

  router.add('POST', '/workflows/{id}/confirm', ({ app, user, body, params }) => {
    field.objectBody(body);
    const workflow = workflowFor(app, user, params.id);
    if (!workflow.pendingConfirmation || workflow.pendingConfirmation.nodeID !== body.nodeID) throw conflict('workflow_confirmation_stale');
    app.engine.workflows.confirmed(workflow);
    return {};
  });

  router.add('GET', '/workflows/{id}/diagnostics', ({ app, user, params }) => app.engine.workflows.diagnostics(workflowFor(app, user, params.id)));
}
