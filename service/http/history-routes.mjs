// The history's writes beyond a conversation's own preferences: local directory aliases, the
// recycle bin (move, restore, delete for ever, empty), project folders, and the first-run setup
// card's dismissal.
//
// Scenario key read here:
//   "historyCleanup": { error } makes every permanent deletion stop short: the entry stays in the
//                     bin with cleanup {state: "failed", error} and the reply lists it in `failed`
//                     (an engine session still running: "runtime_busy").
import { randomUUID } from 'node:crypto';

import { isoTime } from '../store/records.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';
import { restoreWorkflowMembers, takeWorkflowMembers } from './workflow-members.mjs';

const CONVERSATION_KEY = /^(workflow|local|remote|brain):([A-Za-z0-9_-]{1,100})$/;
const ALIAS_KEY = /^(local:|local-project:|remote:)[^\u0000-\u001f\u007f]/;
const CONTROL = /[\u0000-\u001f\u007f]/;
const ALIAS_LIMIT = 64;
const KEPT_MONTHS = 3;
const liveTaskStates = ['running', 'waiting_approval', 'waiting_input', 'stopping', 'queued'];
const finishedWorkflowStates = ['completed', 'failed', 'stopped'];

function ownerOnly(user) {
  if (!user.owner) throw new HttpError(403, texts.ownerOnly);
}

function conversationKey(value) {
  if (typeof value !== 'string') throw field.invalid();
  const match = CONVERSATION_KEY.exec(value);
  if (!match) throw field.invalid();
  return { key: value, kind: match[1], id: match[2] };
}

/** Where a kind of conversation keeps its record, and whether that record still runs. */
function collectionOf(app, kind) {
  const record = app.workspace.record;
  if (kind === 'workflow') return record.workflows;
  if (kind === 'local') return record.tasks;
  if (kind === 'remote') return record.network.remoteTasks;
  return record.network.brainTasks;
}

function stillRuns(app, kind, conversation) {
  if (kind === 'workflow') return !finishedWorkflowStates.includes(conversation.state);
  // A run waiting in the node queue is still to start.
  if (kind === 'local') return liveTaskStates.includes(conversation.state) || app.queue.entryOfTask(conversation.id) !== undefined;
  if (kind === 'remote') return conversation.controlPending === true || liveTaskStates.includes(conversation.executionState);
  return !['completed', 'failed', 'review'].includes(conversation.status);
}

function addMonths(ms, months) {
  const date = new Date(ms);
  date.setUTCMonth(date.getUTCMonth() + months);
  return date.getTime();
}

function directoryOf(app, conversation) {
  const project = app.workspace.record.projects.find((candidate) => candidate.id === conversation.projectID);
  return typeof project?.directory === 'string' ? project.directory : '';
}

/** Removes trashed entries for good, unless the scenario holds their cleanup back. */
function purge(app, keys) {
  const record = app.workspace.record;
  const blocked = app.scenario.historyCleanup;
  const failed = [];
  for (const key of keys) {
    const entry = record.conversationTrash.find((candidate) => candidate.key === key);
    if (!entry) continue;
    if (blocked && typeof blocked.error === 'string') {
      entry.cleanup = { state: 'failed', error: blocked.error };
      failed.push(key);
      continue;
    }
    record.conversationTrash = record.conversationTrash.filter((candidate) => candidate.key !== key);
    delete record.trashedRecords?.[key];
    delete record.trashedMembers?.[key];
    delete record.conversationPreferences[key];
  }
  return failed;
}

export function addHistoryRoutes(router) {
  router.add('POST', '/ui/directory-alias', ({ app, body }) => {
    field.objectBody(body);
    const { key, alias } = body;
    if (typeof key !== 'string' || key.length > 4_096 || !ALIAS_KEY.test(key)) throw field.invalid();
    if (alias !== null && (typeof alias !== 'string' || alias.trim() === '' || alias.length > ALIAS_LIMIT || CONTROL.test(alias))) throw field.invalid();
    const aliases = app.workspace.record.directoryAliases;
    if (alias === null) delete aliases[key];
    else aliases[key] = alias.trim();
    app.commit();
    return {};
  });

  router.add('POST', '/history/trash', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    const { key, kind, id } = conversationKey(body.key);
    const collection = collectionOf(app, kind);
    const index = collection.findIndex((candidate) => candidate.id === id);
    if (index < 0) throw new HttpError(404, texts.conversationMissing);
    const conversation = collection[index];
    if (stillRuns(app, kind, conversation)) throw new HttpError(409, texts.taskBusy);
    const record = app.workspace.record;
    const preference = record.conversationPreferences[key];
    const now = app.now();
    collection.splice(index, 1);
    record.trashedRecords = { ...(record.trashedRecords ?? {}), [key]: conversation };
    if (kind === 'workflow') {
      record.trashedMembers = { ...(record.trashedMembers ?? {}), [key]: takeWorkflowMembers(record, conversation) };
    }
    record.conversationTrash = [
      ...record.conversationTrash.filter((entry) => entry.key !== key),
      {
        key,
        title: preference?.title || conversation.title,
        directory: directoryOf(app, conversation),
        deletedAt: isoTime(now),
        expiresAt: isoTime(addMonths(now, KEPT_MONTHS)),
        purging: false,
      },
    ];
    app.commit();
    return { failed: [] };
  });

  router.add('POST', '/history/restore', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    const { key, kind } = conversationKey(body.key);
    const record = app.workspace.record;
    const conversation = record.trashedRecords?.[key];
    if (!conversation) throw new HttpError(404, texts.conversationMissing);
    collectionOf(app, kind).push(conversation);
    restoreWorkflowMembers(record, record.trashedMembers?.[key]);
    delete record.trashedRecords[key];
    delete record.trashedMembers?.[key];
    record.conversationTrash = record.conversationTrash.filter((entry) => entry.key !== key);
    app.commit();
    return {};
  });

  router.add('POST', '/history/purge', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    field.confirmed(body);
    const { key } = conversationKey(body.key);
    if (!app.workspace.record.conversationTrash.some((entry) => entry.key === key)) throw new HttpError(404, texts.conversationMissing);
    const failed = purge(app, [key]);
    app.commit();
    return { failed };
  });

  router.add('POST', '/history/empty', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    field.confirmed(body);
    const failed = purge(app, app.workspace.record.conversationTrash.map((entry) => entry.key));
    app.commit();
    return { failed };
  });

  router.add('POST', '/projects', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    if (body.trusted !== true) throw field.invalid();
    const name = field.text(body.name, { max: 200 }).trim();
    const directory = field.text(body.directory, { max: 4_096 });
    if (CONTROL.test(directory) || CONTROL.test(name)) throw field.invalid();
    const project = { id: randomUUID(), name, directory };
    const record = app.workspace.record;
    record.projects.push(project);
    record.network.local?.worker?.projects?.push({ id: project.id, name });
    app.commit();
    return { id: project.id };
  });

  router.add('GET', '/model-settings/onboarding', ({ app, user }) => ({
    dismissed: app.workspace.record.onboardingDismissed?.[user.id] === true,
  }));
  router.add('POST', '/model-settings/onboarding', ({ app, user, body }) => {
    field.objectBody(body);
    const record = app.workspace.record;
    record.onboardingDismissed = { ...(record.onboardingDismissed ?? {}), [user.id]: true };
    app.workspace.save();
    return {};
  });
}
