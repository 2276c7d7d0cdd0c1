// This device's node queue, for the workspace owner: the snapshot, entry control and pause. Each
// write carries an `operationID` that is carried out at most once.
import { recallAnswer, rememberAnswer } from '../store/idempotency.mjs';
import { isoTime } from '../store/records.mjs';
import { QueueError } from '../store/node-queue.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

function ownerOnly(user) {
  if (!user.owner) throw new HttpError(403, texts.ownerOnly);
}

function once(app, body, work) {
  const key = `node-queue|${field.requestID(body.operationID)}`;
  const earlier = recallAnswer(app.workspace.record, key);
  if (earlier) return earlier;
  try {
    work();
  } catch (error) {
    if (error instanceof QueueError) throw new HttpError(error.status, texts[error.textKey]);
    throw error;
  }
  const answer = {};
  rememberAnswer(app.workspace.record, key, answer, isoTime(app.now()));
  app.commit();
  return answer;
}

export function addQueueRoutes(router) {
  router.add('GET', '/node-queue', ({ app, user }) => {
    ownerOnly(user);
    return app.queue.snapshot();
  });

  router.add('POST', '/node-queue/pause', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    if (typeof body.paused !== 'boolean') throw field.invalid();
    return once(app, body, () => {
      app.queue.setPaused(body.paused, field.integer(body.expectedVersion));
      if (!body.paused) app.engine.admitWaiting();
    });
  });

  router.add('POST', '/node-queue/{id}/control', ({ app, user, body, params }) => {
    ownerOnly(user);
    field.objectBody(body);
    return once(app, body, () => {
      const entry = app.queue.control(params.id, {
        action: body.action,
        expectedVersion: field.integer(body.expectedVersion),
        expectedQueueVersion: field.integer(body.expectedQueueVersion),
        reason: body.reason,
      });
      if (entry.state === 'ended') app.engine.queueEntryEnded(entry.localTaskID);
      if (body.action === 'resume') app.engine.admitWaiting();
    });
  });
}
