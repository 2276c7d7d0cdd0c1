// Test control: only mounted when the scenario sets "testControl". Lets a browser test push live
// events, end sessions, make the event stream fail and delay answers, without a session of its own.
import { randomUUID } from 'node:crypto';

import { addDeviceTestRoutes } from './device-routes.mjs';
import { LONG_CONVERSATION_TASK_ID, streamLongReply } from '../seed/long-conversation.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const EVENTS = new Set(['connected', 'update', 'delta', 'network', 'task-stream']);

export function addTestControlRoutes(router) {
  addDeviceTestRoutes(router);
  router.add('POST', '/test/delays', ({ app, body }) => {
    if (!app.delays.add(body)) throw new HttpError(400, texts.invalidBody);
    return {};
  }, { signedIn: false });

  router.add('POST', '/test/events', ({ app, body }) => {
    if (!EVENTS.has(body?.event)) throw new HttpError(400, texts.invalidBody);
    app.events.broadcast(body.event, body.data ?? {});
    return {};
  }, { signedIn: false });

  router.add('POST', '/test/expire-sessions', ({ app, body }) => {
    const ended = app.sessions.expire(typeof body?.userId === 'string' ? body.userId : undefined);
    return { ended };
  }, { signedIn: false });

  // Grows (or adds) one message of a task in the records and streams it, as the engine would.
  router.add('POST', '/test/task-message', ({ app, body }) => {
    const task = app.workspace.task(body?.taskID);
    if (!task || typeof body.message?.text !== 'string') throw new HttpError(400, texts.invalidBody);
    const id = typeof body.message.id === 'string' ? body.message.id : randomUUID();
    let message = task.messages.find((candidate) => candidate.id === id);
    if (!message) {
      message = { id, role: body.message.role === 'user' ? 'user' : 'assistant', text: '', requestID: '', inputFiles: [], truncated: false, streamVersion: 0 };
      task.messages.push(message);
    }
    message.text = body.message.text;
    message.streamVersion = (message.streamVersion ?? 0) + 1;
    app.workspace.saveSoon();
    app.events.broadcast('task-stream', { taskID: task.id, sessionID: task.sessionID, runAfter: task.runAfter, message });
    return { message };
  }, { signedIn: false });

  router.add('POST', '/test/long-reply', ({ app, body }) => {
    if (!streamLongReply(app, body?.taskID ?? LONG_CONVERSATION_TASK_ID, body ?? {})) throw new HttpError(400, texts.invalidBody);
    return {};
  }, { signedIn: false });

  // Cuts the open streams; the next `count` stream requests answer `status`.
  router.add('POST', '/test/stream-failure', ({ app, body }) => {
    const status = Number.isInteger(body?.status) ? body.status : 503;
    const count = Number.isInteger(body?.count) ? body.count : 1;
    if (count > 0) app.faults.add({ method: 'GET', path: '/events', status, error: texts.streamUnavailable, times: count });
    app.events.disconnect();
    return {};
  }, { signedIn: false });
}
