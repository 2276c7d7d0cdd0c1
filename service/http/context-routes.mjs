// The conversation context of a workflow (its goal, the notes people confirmed, corrected and
// withdrew, linked project memories and source reads), and the context records of local tasks.
// Every change names the context version it was made against; a stale one is refused, and a
// write repeated with the same request id gets its first answer again.
import { createHash, randomUUID } from 'node:crypto';

import { recallAnswer, rememberAnswer } from '../store/idempotency.mjs';
import { isoTime } from '../store/records.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const NOTE_KINDS = new Set(['constraint', 'decision']);
const NOTE_TEXT_LIMIT = 600;
const QUOTE_LIMIT = 1_000;
const NOTE_LIMIT = 100;
const HISTORY_PAGE = 50;
const SOURCE_PAGE = 2_000;

const revisionOf = (text) => createHash('sha256').update(text).digest('hex').slice(0, 16);
const conflict = (code) => new HttpError(409, code);

function workflowOf(app, user, id, { write = false } = {}) {
  const workflow = app.workspace.workflow(id);
  if (!workflow) throw new HttpError(404, texts.conversationMissing);
  if (write && !user.owner && workflow.creatorID !== user.id) throw new HttpError(403, texts.conversationReadOnly);
  return workflow;
}

function contextOf(app, workflow) {
  const record = app.workspace.record;
  record.workflowContexts ??= {};
  record.workflowContexts[workflow.id] ??= { version: 1, notes: [], memories: [], reads: [] };
  return record.workflowContexts[workflow.id];
}

function goalOf(workflow) {
  const content = String(workflow.description ?? '');
  return { id: `goal:${workflow.id}`, content, revision: revisionOf(content) };
}

function stateOf(workflow, context) {
  return {
    version: context.version,
    goal: goalOf(workflow),
    criteria: { content: String(workflow.criteria ?? '') },
    notes: context.notes
      .filter((note) => !note.withdrawn && !note.supersededBy)
      .map(({ id, kind, authority, text, source }) => ({ id, kind, authority, text, source })),
  };
}

function offsetOf(url) {
  const offset = Number(url.searchParams.get('offset') ?? '0');
  if (!Number.isSafeInteger(offset) || offset < 0) throw field.invalid();
  return offset;
}

/** Runs a write once per request id; a repetition answers as the first did. */
function once(app, user, body, name, write) {
  const key = `${name}|${user.id}|${field.requestID(body.requestID)}`;
  const earlier = recallAnswer(app.workspace.record, key);
  if (earlier) return earlier;
  const answer = write();
  rememberAnswer(app.workspace.record, key, answer, app.now());
  app.commit();
  return answer;
}

function checkVersion(context, expected) {
  if (field.integer(expected) !== context.version) throw conflict('context_state_version_conflict');
}

export function addContextRoutes(router) {
  router.add('GET', '/workflows/{id}/context', ({ app, user, params }) => {
    const workflow = workflowOf(app, user, params.id);
    return stateOf(workflow, contextOf(app, workflow));
  });

  router.add('GET', '/workflows/{id}/context/reads', ({ app, user, params }) => contextOf(app, workflowOf(app, user, params.id)).reads);

  router.add('GET', '/workflows/{id}/context/memory', ({ app, user, params }) => {
    if (!user.owner) throw new HttpError(403, texts.ownerOnly);
    return contextOf(app, workflowOf(app, user, params.id)).memories;
  });

  router.add('GET', '/workflows/{id}/context/notes', ({ app, user, params, url }) => {
    const offset = offsetOf(url);
    const notes = [...contextOf(app, workflowOf(app, user, params.id)).notes].reverse();
    return {
      notes: notes.slice(offset, offset + HISTORY_PAGE).map(({ id, text, authority, withdrawn, supersededBy, createdAt, source }) => ({
        id, text, authority, withdrawn, supersededBy, createdAt, source: { quote: source.quote },
      })),
    };
  });

  router.add('POST', '/workflows/{id}/history', ({ app, user, params, body }) => {
    field.objectBody(body);
    if (body.action !== 'read' || 'requestID' in body && !field.requestID(body.requestID)) throw field.invalid();
    const workflow = workflowOf(app, user, params.id);
    const goal = goalOf(workflow);
    if (body.id !== goal.id) throw new HttpError(404, 'context_source_missing');
    if (body.revision !== goal.revision) throw conflict('context_note_source_changed');
    const offset = field.integer(body.offset);
    if (offset < 0 || offset > goal.content.length) throw field.invalid();
    const end = Math.min(goal.content.length, offset + SOURCE_PAGE);
    return { id: goal.id, revision: goal.revision, content: goal.content.slice(offset, end), nextOffset: end < goal.content.length ? end : null };
  });

  router.add('POST', '/workflows/{id}/context/notes', ({ app, user, params, body }) => {
    field.objectBody(body);
    const workflow = workflowOf(app, user, params.id, { write: true });
    return once(app, user, body, `context-note|${workflow.id}`, () => {
      const context = contextOf(app, workflow);
      checkVersion(context, body.expectedVersion);
      if (!NOTE_KINDS.has(body.kind)) throw field.invalid();
      const text = field.text(body.text, { max: NOTE_TEXT_LIMIT }).trim();
      field.objectBody(body.source);
      const quote = field.text(body.source.quote, { max: QUOTE_LIMIT });
      const goal = goalOf(workflow);
      if (body.source.id !== goal.id || body.source.revision !== goal.revision || !goal.content.includes(quote)) {
        throw conflict('context_note_source_changed');
      }
      let replaced;
      if (body.supersedes !== undefined) {
        replaced = context.notes.find((note) => note.id === body.supersedes);
        if (!replaced || replaced.withdrawn || replaced.supersededBy) throw conflict('context_note_not_replaceable');
      }
      if (context.notes.filter((note) => !note.withdrawn && !note.supersededBy).length >= NOTE_LIMIT && !replaced) {
        throw conflict('context_state_limit');
      }
      const note = {
        id: randomUUID(), kind: body.kind, authority: 'user', text, withdrawn: false, supersededBy: null,
        createdAt: isoTime(app.now()), source: { id: goal.id, revision: goal.revision, quote },
      };
      if (replaced) replaced.supersededBy = note.id;
      context.notes.push(note);
      context.version += 1;
      return { id: note.id, version: context.version };
    });
  });

  router.add('POST', '/workflows/{id}/context/notes/withdraw', ({ app, user, params, body }) => {
    field.objectBody(body);
    const workflow = workflowOf(app, user, params.id, { write: true });
    return once(app, user, body, `context-note-withdraw|${workflow.id}`, () => {
      const context = contextOf(app, workflow);
      checkVersion(context, body.expectedVersion);
      const note = context.notes.find((candidate) => candidate.id === body.id);
      if (!note || note.withdrawn || note.supersededBy) throw conflict('context_note_not_replaceable');
      note.withdrawn = true;
      context.version += 1;
      return { version: context.version };
    });
  });

  router.add('POST', '/workflows/{id}/context/memory', ({ app, user, params, body }) => {
    if (!user.owner) throw new HttpError(403, texts.ownerOnly);
    field.objectBody(body);
    const workflow = workflowOf(app, user, params.id, { write: true });
    return once(app, user, body, `context-memory|${workflow.id}`, () => {
      const context = contextOf(app, workflow);
      checkVersion(context, body.expectedVersion);
      const note = context.notes.find((candidate) => candidate.id === body.noteID && !candidate.withdrawn && !candidate.supersededBy);
      if (!note) throw conflict('context_note_not_replaceable');
      const name = field.text(body.name, { max: 120 }).trim();
      field.text(body.category, { max: 240 });
      const existing = body.id === undefined ? undefined : context.memories.find((memory) => memory.id === body.id);
      if (body.id !== undefined && (!existing || existing.revision !== body.expectedRevision)) throw conflict('context_note_conflict');
      const memory = existing ?? { id: randomUUID(), status: 'valid', provenance: { text: note.text } };
      Object.assign(memory, { name, revision: revisionOf(`${name}\n${note.text}\n${app.now()}`) });
      if (!existing) context.memories.push(memory);
      return { id: memory.id, revision: memory.revision };
    });
  });

  router.add('POST', '/workflows/{id}/context/memory/withdraw', ({ app, user, params, body }) => {
    if (!user.owner) throw new HttpError(403, texts.ownerOnly);
    field.objectBody(body);
    const workflow = workflowOf(app, user, params.id, { write: true });
    return once(app, user, body, `context-memory-withdraw|${workflow.id}`, () => {
      const memory = contextOf(app, workflow).memories.find((candidate) => candidate.id === body.id);
      if (!memory || memory.status === 'withdrawn' || memory.revision !== body.expectedRevision) throw conflict('context_note_conflict');
      memory.status = 'withdrawn';
      return {};
    });
  });

  router.add('GET', '/tasks/{id}/context', ({ app, params }) => {
    const task = app.workspace.task(params.id);
    if (!task) throw new HttpError(404, texts.conversationMissing);
    return { records: task.contextRecords ?? [] };
  });

  router.add('GET', '/tasks/{id}/context/knowledge', ({ app, params, url }) => {
    const task = app.workspace.task(params.id);
    if (!task) throw new HttpError(404, texts.conversationMissing);
    const offset = offsetOf(url);
    const entries = task.knowledgeReads ?? [];
    const page = entries.slice(offset, offset + HISTORY_PAGE);
    return { entries: page, nextOffset: offset + page.length < entries.length ? offset + page.length : null };
  });
}
