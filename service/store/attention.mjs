// What needs each person's attention, derived from the tasks and workflows, the news since that
// person's previous check, and their notification preferences ("attention-preferences.json",
// keyed by user id).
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

/** Everything that needs this person now, the newest first. */
export function attentionItems(record, user) {
  const items = [];
  const workflows = new Map(record.workflows.map((workflow) => [workflow.id, workflow]));
  for (const task of record.tasks) {
    if (!UUID.test(task.id) || !concerns(user, task)) continue;
    const workflowID = task.collaboration?.workflowID;
    if (workflowID === undefined) {
      const kind = TASK_KINDS[task.state];
      if (kind) items.push(entry(record, kind, `local:${task.id}`, task, kind === 'completed' ? { detail: TASK_COMPLETED_DETAIL } : {}));
    } else if (STEP_KINDS[task.state] && workflows.has(workflowID) && UUID.test(workflowID)) {
      const kind = STEP_KINDS[task.state];
      items.push(entry(record, kind, `workflow:${workflowID}`, task, { key: `${kind}:local:${task.id}` }));
    }
  }
  for (const workflow of record.workflows) {
    const kind = WORKFLOW_KINDS[workflow.state];
    if (kind && UUID.test(workflow.id) && (user.owner || workflow.creatorID === user.id)) {
      items.push(entry(record, kind, `workflow:${workflow.id}`, workflow));
    }
  }
  return items.sort((a, b) => String(b.updatedAt).localeCompare(String(a.updatedAt)));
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
    // The item keys each person saw at their previous check: what is not among them is news.
    this.seen = new Map();
  }

  preferences(userID) {
    return this.preferencesByUser.get(userID) ?? { ...DEFAULT_ATTENTION_PREFERENCES };
  }

  savePreferences(userID, preferences) {
    this.preferencesByUser.set(userID, preferences);
    writeJsonAtomically(this.path, Object.fromEntries(this.preferencesByUser), { mode: 0o600 });
    return preferences;
  }

  /** The check's answer. The first check of a person sets what they have seen and announces nothing. */
  check(record, user, nowMs) {
    const items = attentionItems(record, user);
    const preferences = this.preferences(user.id);
    const seen = this.seen.get(user.id);
    this.seen.set(user.id, new Set(items.map((item) => item.key)));
    // Notifications off or a quiet period: nothing is announced, and what arrived meanwhile stays seen.
    const announcing = seen !== undefined && preferences.enabled && !isQuiet(preferences, nowMs);
    const notifications = announcing
      ? items.filter((item) => !seen.has(item.key)).map(({ kind, conversationKey }) => ({ kind, conversationKey }))
      : [];
    return { items, preferences, notifications };
  }
}
