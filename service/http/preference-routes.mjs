// A conversation's preferences in the history list: the title a person gave it and whether it is
// pinned. They are kept beside the conversations (not inside them), keyed by conversation key.
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const CONVERSATION_KEY = /^(workflow|local|remote|brain):([A-Za-z0-9_-]{1,100})$/;
const TITLE_LIMIT = 160;
// C0 controls and DEL: a title is one line of plain text.
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;

function conversationKey(value) {
  if (typeof value !== 'string') throw field.invalid();
  const match = CONVERSATION_KEY.exec(value);
  if (!match) throw field.invalid();
  return { key: value, kind: match[1], id: match[2] };
}

/** A trimmed title; empty means "use the conversation's own title again". */
function titleOf(value) {
  if (typeof value !== 'string') throw field.invalid();
  const title = value.trim();
  if (title.length > TITLE_LIMIT || CONTROL_CHARACTER.test(title)) throw field.invalid();
  return title;
}

// People other than the owner change only the conversations they may write to elsewhere.
function checkAccess(app, user, { kind, id }) {
  const network = app.workspace.record.network;
  let conversation;
  let mayWrite = user.owner;
  if (kind === 'workflow') {
    conversation = app.workspace.workflow(id);
    mayWrite ||= conversation?.creatorID === user.id;
  } else if (kind === 'local') {
    conversation = app.workspace.task(id);
    mayWrite ||= conversation?.creatorID === user.id || conversation?.assigneeID === user.id;
  } else if (kind === 'remote') {
    conversation = network.remoteTasks.find((task) => task.id === id);
  } else {
    conversation = network.brainTasks.find((task) => task.id === id)
      ?? network.remoteTasks.find((task) => task.brainTaskID === id);
  }
  if (!conversation) throw new HttpError(404, texts.conversationMissing);
  if (!mayWrite) throw new HttpError(403, texts.conversationReadOnly);
}

export function addPreferenceRoutes(router) {
  router.add('POST', '/ui/conversation', ({ app, user, body }) => {
    field.objectBody(body);
    const target = conversationKey(body.key);
    const hasTitle = 'title' in body;
    const hasPinned = 'pinned' in body;
    if (!hasTitle && !hasPinned) throw field.invalid();
    if (hasPinned && typeof body.pinned !== 'boolean') throw field.invalid();
    const title = hasTitle ? titleOf(body.title) : undefined;
    checkAccess(app, user, target);

    const preferences = app.workspace.record.conversationPreferences;
    const next = { ...(Object.hasOwn(preferences, target.key) ? preferences[target.key] : {}) };
    if (title !== undefined) {
      if (title === '') delete next.title;
      else next.title = title;
    }
    if (hasPinned) {
      if (body.pinned) next.pinned = true;
      else delete next.pinned;
    }
    if (Object.keys(next).length === 0) delete preferences[target.key];
    else preferences[target.key] = next;
    app.commit();
    return {};
  });
}
