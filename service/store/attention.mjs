// What needs each person's attention, derived from the tasks and workflows, the news since that
// person's previous check, and their notification preferences ("attention-preferences.json",
// keyed by user id).
//
// News is a transition the service saw: a record it already knew moving into an attention kind. A
// record that comes back (restored from the recycle bin, imported, or read again after a restart)
// brings its items without news. A completed run stays listed for a day after it finished; the
// other kinds stay while they hold.
import { join } from 'node:path';

import { readJsonRecordOrSetAside, writeJsonAtomically } from './json-file.mjs';

export const ATTENTION_PREFERENCES_FILE = 'attention-preferences.json';
export const COMPLETION_SOUNDS = Object.freeze(['off', 'chime', 'bell', 'pulse']);
export const DEFAULT_ATTENTION_PREFERENCES = Object.freeze({ enabled: true, quietUntil: null, completionSound: 'chime' });

// Details are service texts: the page translates them through its table of service messages.
export const attentionDetails = Object.freeze({
  approval: '等待你的审批',
  input: '等待你的回答',
  review: '任务已完成，等待验收',
  interrupted: '执行已中断',
  failed: '执行失败，请检查',
  completed: '工作流已完成',
});
// A finished conversation's completion names the task; the workflow's detail above names the workflow.
const TASK_COMPLETED_DETAIL = '任务已确认完成';

const TASK_KINDS = Object.freeze({
  waiting_approval: 'approval',
  waiting_input: 'input',
  review: 'review',
  // The run ended and was accepted: the news the completion sound follows.
  accepted: 'completed',
  interrupted: 'interrupted',
  failed: 'failed',
});
// A step of a workflow asks its questions in the workflow's conversation; its ending is the workflow's.
const STEP_KINDS = Object.freeze({ waiting_approval: 'approval', waiting_input: 'input' });
const WORKFLOW_KINDS = Object.freeze({ failed: 'failed', completed: 'completed' });
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

function concerns(user, task) {
  return user.owner || [task.creatorID, task.assigneeID, task.approverID].includes(user.id);
}

// A conversation renamed in the history carries its new title everywhere, the attention list too.
function titleOf(record, conversationKey, source) {
  const preferences = record.conversationPreferences ?? {};
  const given = Object.hasOwn(preferences, conversationKey) ? preferences[conversationKey]?.title : undefined;
  return typeof given === 'string' && given !== '' ? given : source.title;
}

function entry(record, kind, conversationKey, source, { key = `${kind}:${conversationKey}`, detail = attentionDetails[kind] } = {}) {
  return { key, kind, conversationKey, title: titleOf(record, conversationKey, source), detail, updatedAt: source.updatedAt };
}

/** How long a completed run stays listed after it finished. */
export const COMPLETED_LISTED_MS = 24 * 60 * 60 * 1000;
// The service itself: it sees every record's items.
const EVERYONE = Object.freeze({ owner: true });

/** The items of every record that concerns `user`, each with the id of the record it comes from. */
function itemsWithSources(record, user) {
  const items = [];
  const workflows = new Map(record.workflows.map((workflow) => [workflow.id, workflow]));
  for (const task of record.tasks) {
    if (!UUID.test(task.id) || !concerns(user, task)) continue;
    const workflowID = task.collaboration?.workflowID;
    if (workflowID === undefined) {
      const kind = TASK_KINDS[task.state];
      if (kind) items.push({ source: task.id, item: entry(record, kind, `local:${task.id}`, task, kind === 'completed' ? { detail: TASK_COMPLETED_DETAIL } : {}) });
    } else if (STEP_KINDS[task.state] && workflows.has(workflowID) && UUID.test(workflowID)) {
      const kind = STEP_KINDS[task.state];
      items.push({ source: task.id, item: entry(record, kind, `workflow:${workflowID}`, task, { key: `${kind}:local:${task.id}` }) });
    }
  }
  for (const workflow of record.workflows) {
    const kind = WORKFLOW_KINDS[workflow.state];
    if (kind && UUID.test(workflow.id) && (user.owner || workflow.creatorID === user.id)) {
      items.push({ source: workflow.id, item: entry(record, kind, `workflow:${workflow.id}`, workflow) });
    }
  }
  return items;
}

// A completed item leaves the list a day after its run finished (its record's last change).
function stillListed(item, nowMs) {
  return item.kind !== 'completed' || nowMs - Date.parse(item.updatedAt) < COMPLETED_LISTED_MS;
}

/** Everything that needs this person at `nowMs`, the newest first. */
export function attentionItems(record, user, nowMs) {
  return itemsWithSources(record, user)
    .map(({ item }) => item)
    .filter((item) => stillListed(item, nowMs))
    .sort((a, b) => String(b.updatedAt).localeCompare(String(a.updatedAt)));
}

export function isQuiet(preferences, nowMs) {
  return preferences.quietUntil !== null && preferences.quietUntil > nowMs;
}

/** The preferences of a request body, or undefined when any field is malformed. */
export function readAttentionPreferences(body) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) return undefined;
  const { enabled, quietUntil, completionSound } = body;
  if (typeof enabled !== 'boolean') return undefined;
  if (quietUntil !== null && !(Number.isSafeInteger(quietUntil) && quietUntil >= 0)) return undefined;
  if (!COMPLETION_SOUNDS.includes(completionSound)) return undefined;
  return { enabled, quietUntil, completionSound };
}

export class AttentionStore {
  constructor(dataDir) {
    this.path = join(dataDir, ATTENTION_PREFERENCES_FILE);
    const stored = readJsonRecordOrSetAside(this.path).record ?? {};
    this.preferencesByUser = new Map();
    for (const [userID, value] of Object.entries(stored)) {
      const preferences = readAttentionPreferences(value);
      if (preferences) this.preferencesByUser.set(userID, preferences);
    }
    // What the service saw last: the keys of every record's items, and the records' ids.
    this.known = undefined;
    // Per person who has checked: the keys of the items that arrived by a transition since their
    // previous check and still hold. Only keys of current items stay, so each set is bounded.
    this.news = new Map();
  }

  /**
   * Takes note of the records as they are now. An item that appears on a record the service
   * already knew is news for everyone who checks; one that comes with its record is not.
   */
  observe(record) {
    const items = itemsWithSources(record, EVERYONE);
    const keys = new Set(items.map(({ item }) => item.key));
    const known = this.known;
    const arrived = known === undefined ? []
      : items.filter(({ source, item }) => !known.keys.has(item.key) && known.sources.has(source)).map(({ item }) => item.key);
    for (const pending of this.news.values()) {
      for (const key of pending) if (!keys.has(key)) pending.delete(key);
      for (const key of arrived) pending.add(key);
    }
    this.known = { keys, sources: new Set([...record.tasks.map((task) => task.id), ...record.workflows.map((workflow) => workflow.id)]) };
  }

  preferences(userID) {
    return this.preferencesByUser.get(userID) ?? { ...DEFAULT_ATTENTION_PREFERENCES };
  }

  savePreferences(userID, preferences) {
    this.preferencesByUser.set(userID, preferences);
    writeJsonAtomically(this.path, Object.fromEntries(this.preferencesByUser), { mode: 0o600 });
    return preferences;
  }

  /** The check's answer. The first check of a person announces nothing: news starts from it. */
  check(record, user, nowMs) {
    this.observe(record);
    const items = attentionItems(record, user, nowMs);
    const preferences = this.preferences(user.id);
    const news = this.news.get(user.id);
    this.news.set(user.id, new Set());
    // Notifications off or a quiet period: nothing is announced, and what arrived meanwhile stays seen.
    const announcing = news !== undefined && preferences.enabled && !isQuiet(preferences, nowMs);
    const notifications = announcing
      ? items.filter((item) => news.has(item.key)).map(({ kind, conversationKey }) => ({ kind, conversationKey }))
      : [];
    return { items, preferences, notifications };
  }
}
