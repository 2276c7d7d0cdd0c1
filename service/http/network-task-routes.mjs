// Remote tasks this device sends to a paired device: creation (with the busy-queue confirmation),
// control of the execution and cancellation.
import { LIVE } from '../engine/simulated-engine.mjs';
import { recallAnswer, rememberAnswer } from '../store/idempotency.mjs';
import { answerRemoteRequest } from './execution-request-routes.mjs';
import { isoTime, makeRemoteTask } from '../store/records.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

export const QUEUE_REMINDER_THRESHOLD = 10;
const CONTROL_KINDS = new Set(['stop', 'supplement', 'permission', 'question']);

function ownerOnly(user) {
  if (!user.owner) throw new HttpError(403, texts.ownerOnly);
}

function outgoingTask(app, id) {
  const task = app.workspace.record.network.remoteTasks.find((candidate) => candidate.id === id);
  if (!task || task.direction !== 'outgoing') throw new HttpError(404, texts.remoteTaskMissing);
  return task;
}

function touch(app, task) {
  task.updatedAt = isoTime(app.now());
}

export function addNetworkTaskRoutes(router) {
  router.add('POST', '/network/tasks', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    field.confirmed(body);
    const requestID = field.requestID(body.requestID);
    const key = `network-tasks|${requestID}`;
    const earlier = recallAnswer(app.workspace.record, key);
    if (earlier) return earlier;
    const network = app.workspace.record.network;
    const node = network.paired.find((candidate) => candidate.id === body.targetNodeID && candidate.trusted);
    if (!node) throw new HttpError(400, texts.deviceUnknown);
    const title = field.text(body.title, { max: 200 });
    const description = field.text(body.description);
    const waiting = node.nodeQueue?.waitingCount ?? 0;
    if (waiting >= QUEUE_REMINDER_THRESHOLD && body.queueConfirmedFor !== node.id) {
      throw new HttpError(409, texts.queueCrowded, {
        queueConfirmation: { nodeID: node.id, name: node.name, count: waiting, threshold: QUEUE_REMINDER_THRESHOLD },
      });
    }
    const nowMs = app.now();
    const now = isoTime(nowMs);
    const task = makeRemoteTask({
      title, description, criteria: field.optionalText(body.criteria, { max: 4000 }) ?? '', ownerNodeID: network.local?.id ?? null,
      targetNodeID: node.id, requestedProjectID: field.textOrNull(body.requestedProjectID), atMs: nowMs,
    });
    network.remoteTasks.push(task);
    const answer = { id: task.id };
    rememberAnswer(app.workspace.record, key, answer, now);
    app.commit('network');
    app.engine.runRemoteTask(task.id);
    return answer;
  });

  router.add('POST', '/network/tasks/{id}/control', ({ app, user, body, params }) => {
    ownerOnly(user);
    field.objectBody(body);
    field.confirmed(body);
    const task = outgoingTask(app, params.id);
    if (body.expectedExecutionSequence !== task.executionSequence) throw new HttpError(409, texts.remoteExecutionChanged);
    const action = field.objectBody(body.action);
    if (!CONTROL_KINDS.has(action.kind)) throw field.invalid();
    switch (action.kind) {
      case 'stop':
        app.engine.stopRemoteTask(task.id);
        break;
      case 'supplement': {
        const text = field.text(action.text);
        task.description = `${task.description}\n\n${text.trim()}`;
        touch(app, task);
        app.commit('network');
        if (!LIVE.has(task.executionState)) app.engine.runRemoteTask(task.id, text.trim());
        break;
      }
      case 'permission':
      case 'question':
        answerRemoteRequest(app, task, action);
        break;
      default:
        break;
    }
    return {};
  });

  router.add('POST', '/network/tasks/{id}/cancel', ({ app, user, body, params }) => {
    ownerOnly(user);
    field.confirmed(field.objectBody(body));
    const task = outgoingTask(app, params.id);
    if (task.status === 'cancelled') return {};
    app.engine.stopRemoteTask(task.id, { commit: false });
    task.status = 'cancelled';
    touch(app, task);
    app.commit('network');
    return {};
  });
}
