// The workspace's records (everything in the snapshot but the people), kept in memory and written
// to "workspace.json" in the data directory after every change. Draft mirrors arrive with nearly
// every keystroke pause of every page, so they are written together a moment later instead of
// rewriting the whole file for each.
import { join } from 'node:path';

import { publicUser } from './accounts.mjs';
import { isoTime } from './records.mjs';
import { readJsonRecordOrSetAside, writeJsonAtomically, writeWarning } from './json-file.mjs';

export const WORKSPACE_FILE = 'workspace.json';
export const DEFAULT_SAVE_DELAY_MS = 1_000;

const NETWORK_DEFAULTS = {
  local: null, paired: [], nearby: [], pairings: [], brains: [], brainTasks: [], remoteTasks: [],
  status: 'online', error: null, serviceType: '_tarnwey._tcp',
};

export const RECORD_DEFAULTS = {
  engine: { ready: true, error: '', version: '', models: [] },
  tasks: [],
  workflows: [],
  projects: [],
  executionPolicy: { enabled: true, approvalMode: 'ask', projectID: null, model: null, reasoningEffort: null, maxConcurrent: 3 },
  defaultModel: null,
  // The drafts each person's page mirrored last, by user id (text or null).
  draftsByUser: {},
  conversationTrash: [],
  conversationPreferences: {},
  directoryAliases: {},
  resourceDirectory: [],
  nodeQueue: { version: 1, paused: false, entries: [] },
  // Writes already carried out, by their idempotency key, with the answer they gave.
  completedRequests: {},
};

export function withDefaults(record) {
  const merged = { ...structuredClone(RECORD_DEFAULTS), ...record };
  merged.network = { ...structuredClone(NETWORK_DEFAULTS), ...(record.network ?? {}) };
  return merged;
}

export class WorkspaceStore {
  /**
   * @param {string} dataDir
   * @param {{ now?: () => number, saveDelayMs?: number, setTimeout?: typeof setTimeout,
   *           clearTimeout?: typeof clearTimeout, warn?: (line: string) => void }} options
   */
  constructor(dataDir, {
    now = Date.now, saveDelayMs = DEFAULT_SAVE_DELAY_MS, setTimeout: later = setTimeout, clearTimeout: cancel = clearTimeout, warn = writeWarning,
  } = {}) {
    this.path = join(dataDir, WORKSPACE_FILE);
    this.now = now;
    this.saveDelayMs = saveDelayMs;
    this.later = later;
    this.cancel = cancel;
    this.warn = warn;
    this.pendingSave = undefined;
    const { record, setAside } = readJsonRecordOrSetAside(this.path, { now, warn });
    this.isNew = record === undefined;
    // A damaged file was kept aside: the workspace starts empty rather than with the demonstration.
    this.wasDamaged = setAside !== undefined;
    this.record = withDefaults(record ?? {});
  }

  /** Writes the records now; a save that was waiting is part of this one. */
  save() {
    if (this.pendingSave !== undefined) {
      this.cancel(this.pendingSave);
      this.pendingSave = undefined;
    }
    writeJsonAtomically(this.path, this.record);
  }

  /** Writes the records a moment later, together with every other change made until then. */
  saveSoon() {
    if (this.pendingSave !== undefined) return;
    this.pendingSave = this.later(() => {
      this.pendingSave = undefined;
      try {
        this.save();
      } catch (error) {
        this.warn(`stand-in: saving ${WORKSPACE_FILE} failed: ${error?.message ?? error}`);
      }
    }, this.saveDelayMs);
    this.pendingSave?.unref?.();
  }

  /** Writes a waiting save at once (before the service stops). */
  flush() {
    if (this.pendingSave !== undefined) this.save();
  }

  /** Replaces the records of a new data directory. */
  seed(record) {
    this.record = withDefaults(record);
    this.isNew = false;
    this.save();
  }

  task(id) {
    return this.record.tasks.find((task) => task.id === id);
  }

  workflow(id) {
    return this.record.workflows.find((workflow) => workflow.id === id);
  }

  /**
   * The network as the page sees it: online devices report continuously, so their samples are as
   * fresh as the moment of the request.
   */
  network() {
    const at = isoTime(this.now());
    const refresh = (node) => {
      if (!node?.online) return node;
      const copy = structuredClone(node);
      copy.lastContactAt = at;
      if (copy.worker?.load) copy.worker.load.sampledAt = at;
      if (copy.nodeQueue) copy.nodeQueue.sampledAt = at;
      return copy;
    };
    const network = this.record.network;
    return {
      ...network,
      local: refresh(network.local),
      paired: network.paired.map(refresh),
      nearby: network.nearby.map(refresh),
    };
  }

  /** The `Bootstrap` snapshot for one signed-in user. */
  bootstrap(user, users) {
    const record = this.record;
    return {
      user: publicUser(user),
      users: users.map(publicUser),
      engine: record.engine,
      network: this.network(),
      tasks: record.tasks,
      workflows: record.workflows,
      projects: record.projects,
      executionPolicy: record.executionPolicy,
      defaultModel: record.defaultModel,
      conversationDrafts: record.draftsByUser[user.id] ?? null,
      conversationTrash: record.conversationTrash,
      conversationPreferences: record.conversationPreferences,
      directoryAliases: record.directoryAliases,
      resourceDirectory: record.resourceDirectory,
    };
  }
}
