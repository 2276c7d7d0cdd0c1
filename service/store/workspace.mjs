// The workspace's records (everything in the snapshot but the people), kept in memory and written
// to "workspace.json" in the data directory after every change.
import { join } from 'node:path';

import { publicUser } from './accounts.mjs';
import { isoTime } from './records.mjs';
import { readJsonRecord, writeJsonAtomically } from './json-file.mjs';

export const WORKSPACE_FILE = 'workspace.json';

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
   * @param {{ now?: () => number }} options
   */
  constructor(dataDir, { now = Date.now } = {}) {
    this.path = join(dataDir, WORKSPACE_FILE);
    this.now = now;
    const stored = readJsonRecord(this.path);
    this.isNew = stored === undefined;
    this.record = withDefaults(stored ?? {});
  }

  save() {
    writeJsonAtomically(this.path, this.record);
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
