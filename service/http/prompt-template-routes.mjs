// Prompt templates ("/prompt-templates"): up to 100 reusable request texts per user, each saved
// with a revision so that an edit from a stale window is refused instead of overwriting. Also the
// edit of a queued workflow message, which likewise names the text it expects to replace.
import { createHash } from 'node:crypto';
import { join } from 'node:path';

import { isoTime } from '../store/records.mjs';
import { readJsonRecord, writeJsonAtomically } from '../store/json-file.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

export const TEMPLATE_LIMIT = 100;
const TITLE_LIMIT = 80;
const TEXT_LIMIT = 12_000;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const REVISION = /^[0-9a-f]{64}$/;
// C0 and C1 controls and the two line separators.
const TITLE_CONTROL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;

const invalid = () => new HttpError(400, 'prompt_template_invalid');
const missing = () => new HttpError(404, 'prompt_template_missing');
const conflict = () => new HttpError(409, 'prompt_template_conflict');

/** The body has exactly these keys (given sorted). */
function exactKeys(body, keys) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw invalid();
  const own = Object.keys(body).sort();
  if (own.length !== keys.length || keys.some((key, index) => own[index] !== key)) throw invalid();
}

function content(body) {
  if (typeof body.title !== 'string' || typeof body.text !== 'string') throw invalid();
  const title = body.title.trim();
  if (title.length < 1 || title.length > TITLE_LIMIT || TITLE_CONTROL.test(title)) throw invalid();
  if (body.text.trim() === '' || body.text.length > TEXT_LIMIT || body.text.includes('\0')) throw invalid();
  return { title, text: body.text };
}

function revisionOf(template) {
  return createHash('sha256').update(JSON.stringify([template.id, template.title, template.text, template.savedAt])).digest('hex');
}

const stores = new WeakMap();

/** The templates of every user, kept in one file of the data directory. */
function storeOf(app) {
  let store = stores.get(app);
  if (!store) {
    const path = join(app.dataDir, 'prompt-templates.json');
    let record;
    try {
      record = readJsonRecord(path);
    } catch {
      record = undefined;
    }
    const users = record && typeof record.users === 'object' && record.users !== null ? record.users : {};
    store = {
      users,
      list: (userID) => (Object.hasOwn(users, userID) ? users[userID] : []),
      save: () => writeJsonAtomically(path, { version: 1, users }),
    };
    stores.set(app, store);
  }
  return store;
}

const publicTemplate = ({ id, revision, title, text }) => ({ id, revision, title, text });

function findTemplate(store, userID, id) {
  if (!UUID.test(id)) throw missing();
  const list = store.list(userID);
  const index = list.findIndex((template) => template.id === id.toLowerCase());
  if (index < 0) throw missing();
  return { list, index };
}

function checkRevision(body, current) {
  if (typeof body.revision !== 'string' || !REVISION.test(body.revision)) throw invalid();
  if (body.revision !== current.revision) throw conflict();
}

function saved(app, store, userID, list, template) {
  template.savedAt = isoTime(app.now());
  template.revision = revisionOf(template);
  store.users[userID] = list;
  store.save();
  return publicTemplate(template);
}

// A queued message's edit: exactly these keys, the text it expects, and a new text.
const EDIT_KEYS = ['expectedText', 'requestID', 'text'];

function editQueuedMessage(app, user, id, body) {
  const shaped = body !== null && typeof body === 'object' && !Array.isArray(body);
  const keys = shaped ? Object.keys(body).sort() : [];
  const valid =
    shaped &&
    keys.length === EDIT_KEYS.length &&
    keys.every((key, index) => key === EDIT_KEYS[index]) &&
    typeof body.expectedText === 'string' && body.expectedText.length >= 1 && body.expectedText.length <= TEXT_LIMIT &&
    typeof body.text === 'string' && body.text.trim() !== '' && body.text.length <= TEXT_LIMIT && !body.text.includes('\0');
  if (!valid) throw new HttpError(400, 'workflow_message_edit_invalid');
  let requestID;
  try {
    requestID = field.requestID(body.requestID);
  } catch {
    throw new HttpError(400, 'workflow_message_edit_invalid');
  }
  const workflow = app.workspace.workflow(id);
  if (!workflow) throw new HttpError(404, texts.conversationMissing);
  if (!user.owner && workflow.creatorID !== user.id) throw new HttpError(403, texts.conversationReadOnly);
  const message = workflow.messages.find((candidate) => candidate.requestID === requestID);
  if (!message || message.state !== 'queued') throw new HttpError(409, 'workflow_message_not_queued');
  if (message.text !== body.expectedText) throw new HttpError(409, 'workflow_message_edit_conflict');
  message.text = body.text;
  workflow.version += 1;
  workflow.updatedAt = isoTime(app.now());
  app.commit();
  return { requestID, text: message.text };
}

export function addPromptTemplateRoutes(router) {
  router.add('GET', '/prompt-templates', ({ app, user }) => ({ templates: storeOf(app).list(user.id).map(publicTemplate) }));

  router.add('POST', '/prompt-templates', ({ app, user, body }) => {
    exactKeys(body, ['id', 'text', 'title']);
    if (typeof body.id !== 'string' || !UUID.test(body.id)) throw invalid();
    const values = content(body);
    const store = storeOf(app);
    const list = [...store.list(user.id)];
    const id = body.id.toLowerCase();
    if (list.some((template) => template.id === id)) throw conflict();
    if (list.length >= TEMPLATE_LIMIT) throw new HttpError(409, 'prompt_template_limit');
    const template = { id, ...values };
    list.unshift(template);
    return saved(app, store, user.id, list, template);
  });

  router.add('GET', '/prompt-templates/{id}', ({ app, user, params }) => {
    const store = storeOf(app);
    const { list, index } = findTemplate(store, user.id, params.id);
    return publicTemplate(list[index]);
  });

  router.add('POST', '/prompt-templates/{id}', ({ app, user, params, body }) => {
    exactKeys(body, ['revision', 'text', 'title']);
    const store = storeOf(app);
    const { list, index } = findTemplate(store, user.id, params.id);
    checkRevision(body, list[index]);
    const values = content(body);
    const next = [...list];
    const template = { ...list[index], ...values };
    next.splice(index, 1);
    next.unshift(template);
    return saved(app, store, user.id, next, template);
  });

  router.add('POST', '/prompt-templates/{id}/delete', ({ app, user, params, body }) => {
    exactKeys(body, ['revision']);
    const store = storeOf(app);
    const { list, index } = findTemplate(store, user.id, params.id);
    checkRevision(body, list[index]);
    store.users[user.id] = list.filter((_, position) => position !== index);
    store.save();
    return {};
  });

  router.add('POST', '/workflows/{id}/messages/edit', ({ app, user, params, body }) => editQueuedMessage(app, user, params.id, body));
}
