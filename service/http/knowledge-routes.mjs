// The knowledge library ("/knowledge"): this Node's Skills and memories, the catalogues Brains
// share with it, and the instruction texts. Anyone signed in may read; only the workspace owner
// may change anything. Every operation shows in the node-activity report while it runs.
//
// Scenario key "knowledge" (all optional):
//   "brains":            [{ id, name, online?, nodes: [{ nodeID, nodeName, online?, entries:
//                          [{ kind, name, description, category, body }] }] }] the simulated Brains
//                          (default: one online Brain sharing 25 entries, and one offline Brain);
//   "entries":           seed entries of a new library ({ kind, name, description, category, body,
//                          projectID?, sharedBrains?, origin?, provenance? });
//   "operationDelayMs":  how long each operation stays running (default 0).
import { join } from 'node:path';

import { KnowledgeActivityLog } from '../store/knowledge-activity.mjs';
import { searchBrain, simulatedBrains } from '../store/knowledge-brains.mjs';
import { isCategoryPath, isRevision, KNOWLEDGE_LIMITS } from '../store/knowledge-rules.mjs';
import { KnowledgeError, KnowledgeStore, publicEntry } from '../store/knowledge-store.mjs';
import { SkillFolderError } from '../store/skill-folder.mjs';
import { HttpError } from './respond.mjs';

const MAX_SHARE_ENTRIES = 1000;
const MAX_DELAY_MS = 60_000;

const libraries = new WeakMap();

/** The knowledge side of one running service, made on first use. */
function libraryOf(app) {
  let library = libraries.get(app);
  if (!library) {
    const options = app.scenario.knowledge && typeof app.scenario.knowledge === 'object' ? app.scenario.knowledge : {};
    const delay = Number.isInteger(options.operationDelayMs) ? Math.min(Math.max(options.operationDelayMs, 0), MAX_DELAY_MS) : 0;
    library = {
      store: new KnowledgeStore({
        dataDir: app.dataDir,
        nodeID: () => app.workspace.record.network.local?.id ?? '',
        now: () => app.now(),
        seedEntries: Array.isArray(options.entries) ? options.entries : [],
      }),
      brains: simulatedBrains(options.brains),
      activity: new KnowledgeActivityLog(() => app.now()),
      delay,
    };
    libraries.set(app, library);
  }
  return library;
}

/** The entries of this Node's library, as they are now. */
export function knowledgeEntries(app) {
  return libraryOf(app).store.record.entries;
}

/** The knowledge operations for the node-activity report. */
export function knowledgeActivity(app) {
  return libraryOf(app).activity.list();
}

/** Drops a finished knowledge operation from the report; true when it was dropped. */
export function dismissKnowledgeActivity(app, id) {
  return libraryOf(app).activity.dismiss(id);
}

function refuse(status, code) {
  return new HttpError(status, code);
}

const invalid = () => refuse(400, 'knowledge_invalid_request');

function objectBody(body) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw invalid();
  return body;
}

function text(value, max, { required = false } = {}) {
  if (typeof value !== 'string' || value.length > max || (required && value.trim() === '')) throw invalid();
  return value;
}

function category(value) {
  if (typeof value !== 'string' || !isCategoryPath(value.trim())) throw refuse(400, 'knowledge_category_invalid');
  return value.trim();
}

function projectIDOf(app, value) {
  if (value === null || value === undefined) return null;
  if (typeof value !== 'string' || !app.workspace.record.projects.some((project) => project.id === value)) {
    throw refuse(400, 'knowledge_wrong_project');
  }
  return value;
}

function ownerOnly(user) {
  if (!user.owner) throw refuse(403, 'knowledge_owner_only');
}

/** Runs an operation as the activity report shows it; library failures become their codes. */
function operation(action, handler, { owner = false } = {}) {
  return async (context) => {
    if (owner) ownerOnly(context.user);
    const library = libraryOf(context.app);
    // The node-activity report, where the service has one, lists the operation too.
    const report = context.app.activity;
    const reportID = report?.knowledgeStarted?.(action);
    const ownEnd = library.activity.begin(action);
    const end = (error = null) => {
      ownEnd(error);
      if (reportID !== undefined) report.knowledgeEnded(reportID, error ? { error } : {});
    };
    try {
      if (library.delay > 0) await new Promise((resolve) => setTimeout(resolve, library.delay));
      const value = await handler(context, library);
      end();
      return value;
    } catch (failure) {
      const mapped = asHttpError(failure);
      end(mapped instanceof HttpError ? mapped.body.error : 'knowledge_failed');
      throw mapped;
    }
  };
}

function asHttpError(failure) {
  if (failure instanceof KnowledgeError) return refuse(failure.status, failure.code);
  if (failure instanceof SkillFolderError) return refuse(400, failure.code);
  return failure;
}

/** A read that the activity report does not list. */
function read(handler) {
  return async (context) => {
    try {
      return await handler(context, libraryOf(context.app));
    } catch (failure) {
      throw asHttpError(failure);
    }
  };
}

function brainOf(library, id) {
  const brain = library.brains.find((candidate) => candidate.id === id);
  if (!brain) throw refuse(404, 'knowledge_not_found');
  if (!brain.online) throw refuse(503, 'knowledge_brain_unavailable');
  return brain;
}

function rulesPath(app, projectID) {
  if (projectID === null) return join(app.dataDir, 'AGENTS.md');
  const project = app.workspace.record.projects.find((candidate) => candidate.id === projectID);
  return join(project.directory, 'AGENTS.md');
}

function memoryFields(app, body) {
  return {
    name: text(body.name, KNOWLEDGE_LIMITS.name, { required: true }),
    description: text(body.description ?? '', KNOWLEDGE_LIMITS.description),
    category: category(body.category),
    body: text(body.body, KNOWLEDGE_LIMITS.bodyChars, { required: true }),
    projectID: projectIDOf(app, body.projectID),
  };
}

export function addKnowledgeRoutes(router) {
  router.add('GET', '/knowledge', read((_context, library) => library.store.catalog(library.brains)));

  router.add('GET', '/knowledge/history/{id}', read(({ params }, library) => library.store.history(params.id)));

  router.add('GET', '/knowledge/memory/{id}', read(({ params }, library) => library.store.memory(params.id)));

  router.add('POST', '/knowledge/refresh', operation('refresh', ({ body }, { store }) => {
    objectBody(body);
    store.refresh();
    store.save();
    return {};
  }, { owner: true }));

  router.add('POST', '/knowledge/organize', operation('organize', ({ body }, { store }) => {
    objectBody(body);
    store.organize();
    store.save();
    return {};
  }, { owner: true }));

  router.add('POST', '/knowledge/search', operation('search', ({ body }, library) => {
    objectBody(body);
    const brain = brainOf(library, text(body.brainID, 100, { required: true }));
    if (body.kind !== undefined && body.kind !== 'skill' && body.kind !== 'memory') throw invalid();
    const offset = body.offset ?? 0;
    if (!Number.isSafeInteger(offset) || offset < 0) throw invalid();
    return searchBrain(brain, {
      kind: body.kind,
      text: text(body.text ?? '', 500),
      category: text(body.category ?? '', KNOWLEDGE_LIMITS.category),
      offset,
    });
  }));

  router.add('POST', '/knowledge/read', operation('read', ({ body }, library) => {
    objectBody(body);
    const id = text(body.id, 100, { required: true });
    if (body.brainID === null || body.brainID === undefined) return library.store.document(id);
    const brain = brainOf(library, text(body.brainID, 100, { required: true }));
    const node = brain.nodes.find((candidate) => candidate.nodeID === body.nodeID);
    const entry = node?.entries.find((candidate) => candidate.id === id);
    if (!node || !entry) throw refuse(404, 'knowledge_not_shared');
    if (!node.online) throw refuse(503, 'knowledge_source_offline');
    const { body: markdown, ...fields } = entry;
    return { entry: fields, body: markdown, truncated: false, files: [] };
  }));

  router.add('POST', '/knowledge/memory', operation('save', ({ app, body }, { store }) => {
    objectBody(body);
    const editing = body.id !== undefined || body.expectedRevision !== undefined;
    if (editing && (typeof body.id !== 'string' || !isRevision(body.expectedRevision))) throw invalid();
    const entry = store.saveMemory({ ...memoryFields(app, body), ...(editing ? { id: body.id, expectedRevision: body.expectedRevision } : {}) });
    store.save();
    return publicEntry(entry);
  }, { owner: true }));

  router.add('POST', '/knowledge/skills/draft', operation('save', ({ app, body }, { store }) => {
    objectBody(body);
    const fields = memoryFields(app, body);
    if (fields.description.trim() === '') throw invalid();
    const entry = store.saveSkillDraft(fields);
    store.save();
    return publicEntry(entry);
  }, { owner: true }));

  router.add('POST', '/knowledge/skills/register', operation('register', ({ app, body }, { store }) => {
    objectBody(body);
    const projectID = projectIDOf(app, body.projectID);
    const project = app.workspace.record.projects.find((candidate) => candidate.id === projectID);
    const folder = text(body.directory, 4096, { required: true }).trim();
    const skillsCategory = project && isCategoryPath(`Skills/${project.name}`) ? `Skills/${project.name}` : 'Skills';
    store.registerSkill({ directory: folder, projectID, category: skillsCategory });
    store.save();
    return {};
  }, { owner: true }));

  router.add('POST', '/knowledge/share-many', operation('share', ({ body }, library) => {
    objectBody(body);
    if (!Array.isArray(body.entries) || body.entries.length === 0 || body.entries.length > MAX_SHARE_ENTRIES) throw invalid();
    if (!Array.isArray(body.brains) || body.brains.some((id) => typeof id !== 'string')) throw invalid();
    const targets = body.entries.map((target) => {
      if (target === null || typeof target !== 'object' || typeof target.id !== 'string' || typeof target.revision !== 'string' || typeof target.updatedAt !== 'string') throw invalid();
      return { id: target.id, revision: target.revision, updatedAt: target.updatedAt };
    });
    const brains = [...new Set(body.brains)];
    if (brains.some((id) => !library.brains.some((brain) => brain.id === id))) throw refuse(400, 'knowledge_not_authorized');
    library.store.share(targets, brains);
    library.store.save();
    return {};
  }, { owner: true }));

  router.add('POST', '/knowledge/remove', operation('remove', ({ body }, { store }) => {
    objectBody(body);
    store.remove({ id: text(body.id, 100, { required: true }), revision: text(body.revision, 64, { required: true }) });
    store.save();
    return {};
  }, { owner: true }));

  router.add('POST', '/knowledge/rules/read', read(({ app, user, body }, { store }) => {
    ownerOnly(user);
    objectBody(body);
    const projectID = projectIDOf(app, body.projectID);
    return store.rules(projectID, rulesPath(app, projectID));
  }));

  router.add('POST', '/knowledge/rules/save', operation('rules', ({ app, body }, { store }) => {
    objectBody(body);
    const projectID = projectIDOf(app, body.projectID);
    const rules = { projectID, body: text(body.body, KNOWLEDGE_LIMITS.rulesChars), revision: text(body.revision, 64, { required: true }) };
    store.saveRules(rules, rulesPath(app, projectID));
    store.save();
    return {};
  }, { owner: true }));
}
