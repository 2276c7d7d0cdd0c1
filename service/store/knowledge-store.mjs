// This Node's knowledge library: Skills (registered folders, or drafts captured from a
// conversation) and Wiki memories, each with its revision history, plus the instruction texts of
// this Node and of its work folders. Kept in "knowledge.json" in the data directory and written
// atomically after every change. A revision is the SHA-256 digest of an entry's content, so a
// change based on content that changed meanwhile can be refused.
import { createHash, randomUUID } from 'node:crypto';
import { join } from 'node:path';

import { readJsonRecordOrSetAside, writeJsonAtomically } from './json-file.mjs';
import { KNOWLEDGE_LIMITS } from './knowledge-rules.mjs';
import { readSkillFolder } from './skill-folder.mjs';

export const KNOWLEDGE_FILE = 'knowledge.json';
const MAIN_RULES = 'main';

export class KnowledgeError extends Error {
  constructor(status, code) {
    super(code);
    this.status = status;
    this.code = code;
  }
}

export function sha256(text) {
  return createHash('sha256').update(text).digest('hex');
}

function contentRevision(entry) {
  return sha256(JSON.stringify([entry.kind, entry.name, entry.description, entry.category, entry.projectID, entry.body]));
}

/**
 * The entry a new library makes of a seed. A seed with an id always makes the same entry, with
 * the same revision, so records made beside the library can name it.
 */
export function seededEntry(seed, { nodeID, at }) {
  const entry = {
    id: seed.id ?? randomUUID(), kind: seed.kind === 'skill' ? 'skill' : 'memory', name: String(seed.name ?? ''),
    description: String(seed.description ?? ''), category: String(seed.category ?? 'Wiki'), projectID: seed.projectID ?? null,
    body: String(seed.body ?? ''), nodeID, sharedBrains: Array.isArray(seed.sharedBrains) ? seed.sharedBrains : [],
    withdrawnAt: null, error: null, origin: seed.origin ?? null, updatedAt: seed.updatedAt ?? at,
  };
  if (seed.provenance) entry.provenance = seed.provenance;
  if (seed.files) entry.files = seed.files;
  entry.revision = contentRevision(entry);
  return entry;
}

const PUBLIC_FIELDS = ['id', 'kind', 'name', 'description', 'category', 'revision', 'updatedAt', 'nodeID', 'projectID', 'sharedBrains', 'withdrawnAt', 'error', 'provenance', 'origin'];

export function publicEntry(entry) {
  const result = {};
  for (const field of PUBLIC_FIELDS) if (entry[field] !== undefined) result[field] = entry[field];
  return result;
}

export class KnowledgeStore {
  /**
   * @param {{ dataDir: string, nodeID: () => string, now: () => number, seedEntries?: object[] }} options
   */
  constructor({ dataDir, nodeID, now, seedEntries = [] }) {
    this.path = join(dataDir, KNOWLEDGE_FILE);
    this.nodeID = nodeID;
    this.now = now;
    const { record } = readJsonRecordOrSetAside(this.path, { now });
    this.record = {
      entries: Array.isArray(record?.entries) ? record.entries : [],
      history: record?.history && typeof record.history === 'object' ? record.history : {},
      rules: record?.rules && typeof record.rules === 'object' ? record.rules : {},
      organization: record?.organization ?? null,
    };
    if (record === undefined && seedEntries.length > 0) {
      for (const seed of seedEntries) this.#seed(seed);
      this.save();
    }
  }

  #time() {
    return new Date(this.now()).toISOString();
  }

  #seed(seed) {
    const entry = seededEntry(seed, { nodeID: this.nodeID(), at: this.#time() });
    this.record.entries.push(entry);
    this.#remember(entry);
  }

  save() {
    writeJsonAtomically(this.path, this.record);
  }

  entry(id) {
    return this.record.entries.find((entry) => entry.id === id);
  }

  #require(id) {
    const entry = this.entry(id);
    if (!entry) throw new KnowledgeError(404, 'knowledge_not_found');
    return entry;
  }

  #remember(entry) {
    const revisions = (this.record.history[entry.id] ??= []);
    if (revisions[0]?.revision === entry.revision) return;
    revisions.unshift({ revision: entry.revision, updatedAt: entry.updatedAt, withdrawnAt: entry.withdrawnAt ?? null, origin: entry.origin ?? null, body: entry.body });
  }

  catalog(brains) {
    return {
      entries: this.record.entries.map(publicEntry),
      brains: brains.map(({ id, name, online }) => ({ id, name, online })),
      organization: this.record.organization,
    };
  }

  /** Creates a memory, or edits one when `id` and `expectedRevision` are given. */
  saveMemory({ id, expectedRevision, name, description, category, body, projectID }) {
    const at = this.#time();
    if (id === undefined) {
      const entry = {
        id: randomUUID(), kind: 'memory', name, description, category, projectID, body, nodeID: this.nodeID(),
        sharedBrains: [], withdrawnAt: null, error: null, origin: null, updatedAt: at,
      };
      entry.revision = contentRevision(entry);
      this.record.entries.push(entry);
      this.#remember(entry);
      return entry;
    }
    const entry = this.#require(id);
    if (entry.kind !== 'memory') throw new KnowledgeError(404, 'knowledge_not_found');
    if (entry.revision !== expectedRevision) throw new KnowledgeError(409, 'knowledge_revision_conflict');
    Object.assign(entry, { name, description, category, body, projectID, updatedAt: at });
    entry.revision = contentRevision(entry);
    this.#remember(entry);
    return entry;
  }

  /** A Skill template draft captured from a conversation; its body is the draft's text. */
  saveSkillDraft({ name, description, category, body, projectID }) {
    const entry = {
      id: randomUUID(), kind: 'skill', name, description, category, projectID, body, nodeID: this.nodeID(),
      sharedBrains: [], withdrawnAt: null, error: null, origin: 'skill-draft', updatedAt: this.#time(),
      files: [{ path: 'SKILL.md', bytes: Buffer.byteLength(body) }],
    };
    entry.revision = contentRevision(entry);
    this.record.entries.push(entry);
    this.#remember(entry);
    return entry;
  }

  /** Registers (or re-reads) a Skill folder. Only its files are read; nothing in it runs. */
  registerSkill({ directory, projectID, category }) {
    const folder = readSkillFolder(directory);
    const existing = this.record.entries.find((entry) => entry.kind === 'skill' && entry.directory === folder.directory);
    const entry = existing ?? {
      id: randomUUID(), kind: 'skill', nodeID: this.nodeID(), sharedBrains: [], withdrawnAt: null, origin: null, directory: folder.directory,
    };
    Object.assign(entry, {
      name: folder.name, description: folder.description, category: existing?.category ?? category, projectID,
      body: folder.text, files: folder.files, error: null, updatedAt: this.#time(),
    });
    entry.revision = contentRevision(entry);
    if (!existing) this.record.entries.push(entry);
    this.#remember(entry);
    return entry;
  }

  /** Re-reads every registered folder; a folder that can no longer be read marks its entry. */
  refresh() {
    for (const entry of this.record.entries) {
      if (entry.kind !== 'skill' || !entry.directory) continue;
      try {
        const folder = readSkillFolder(entry.directory);
        const before = entry.revision;
        Object.assign(entry, { name: folder.name, description: folder.description, body: folder.text, files: folder.files, error: null });
        entry.revision = contentRevision(entry);
        if (entry.revision !== before) {
          entry.updatedAt = this.#time();
          this.#remember(entry);
        }
      } catch (error) {
        entry.error = error.code ?? 'knowledge_unavailable';
      }
    }
  }

  /** Groups entries whose bodies are identical; nothing is merged or deleted. */
  organize() {
    const groups = new Map();
    for (const entry of this.record.entries) {
      const key = sha256(entry.body ?? '');
      groups.set(key, [...(groups.get(key) ?? []), entry.id]);
    }
    this.record.organization = { at: this.#time(), duplicates: [...groups.values()].filter((ids) => ids.length > 1) };
  }

  /**
   * Sets the complete list of Brains for every named entry, or for none: each must still have
   * the revision and time the page read.
   */
  share(targets, brains) {
    const entries = targets.map((target) => {
      const entry = this.#require(target.id);
      if (entry.revision !== target.revision) throw new KnowledgeError(409, 'knowledge_revision_conflict');
      if (entry.updatedAt !== target.updatedAt) throw new KnowledgeError(409, 'knowledge_catalog_changed');
      return entry;
    });
    const at = this.#time();
    for (const entry of entries) {
      entry.sharedBrains = [...brains];
      entry.updatedAt = at;
    }
  }

  remove({ id, revision }) {
    const entry = this.#require(id);
    if (entry.revision !== revision) throw new KnowledgeError(409, 'knowledge_revision_conflict');
    this.record.entries = this.record.entries.filter((candidate) => candidate !== entry);
    delete this.record.history[id];
    if (this.record.organization) {
      this.record.organization.duplicates = this.record.organization.duplicates
        .map((ids) => ids.filter((candidate) => candidate !== id))
        .filter((ids) => ids.length > 1);
    }
  }

  document(id) {
    const entry = this.#require(id);
    const body = entry.body ?? '';
    const truncated = body.length > KNOWLEDGE_LIMITS.bodyChars;
    return {
      entry: { id: entry.id, kind: entry.kind, name: entry.name, category: entry.category, revision: entry.revision },
      body: truncated ? '' : body,
      truncated,
      files: entry.kind === 'skill' ? (entry.files ?? []) : [],
    };
  }

  history(id) {
    this.#require(id);
    return this.record.history[id] ?? [];
  }

  memory(id) {
    const entry = this.#require(id);
    if (entry.kind !== 'memory') throw new KnowledgeError(404, 'knowledge_not_found');
    const { revision, name, description, category, body, projectID } = entry;
    return { id, revision, name, description, category, body, projectID };
  }

  /** The instruction text of this Node (projectID null) or of a work folder, with its file. */
  rules(projectID, path) {
    const kept = this.record.rules[projectID ?? MAIN_RULES];
    const body = kept?.body ?? '';
    return { body, revision: sha256(body), path };
  }

  saveRules({ projectID, body, revision }, path) {
    if (this.rules(projectID, path).revision !== revision) throw new KnowledgeError(409, 'knowledge_rules_revision_conflict');
    this.record.rules[projectID ?? MAIN_RULES] = { body, path, updatedAt: this.#time() };
  }
}
