// A long history for scale runs: many finished conversations, each a request, a reply and a
// follow-up, one minute apart. The history search benchmark and a demonstration run use it.
//
// Scenario key "manyConversations": { count?: 5000 }.
import { makeMessage, makeTask } from '../store/records.mjs';

export const MANY_CONVERSATIONS_DEFAULT = 5_000;
const LIMIT = 50_000;

/** The id of the conversation at `index`, stable across runs. */
export function manyConversationID(index) {
  return `00000000-0000-4000-8000-${String(index).padStart(12, '0')}`;
}

/** `count` finished conversations of `creatorID`, the newest at `nowMs`. */
export function manyConversationTasks({ count, creatorID, nowMs }) {
  const tasks = [];
  for (let index = 0; index < count; index += 1) {
    const atMs = nowMs - index * 60_000;
    const title = `Conversation ${index}: tidy the release checklist`;
    tasks.push(makeTask({
      id: manyConversationID(index),
      title,
      state: 'accepted',
      creatorID,
      messages: [
        makeMessage({ role: 'user', text: title, requestID: '', createdMs: atMs }),
        makeMessage({ role: 'assistant', text: `Checked item ${index} of the release checklist${index}; the notes are updated.`, requestID: '', createdMs: atMs + 1_000 }),
        makeMessage({ role: 'assistant', text: `Follow-up ${index}: nothing else is open.`, requestID: '', createdMs: atMs + 2_000 }),
      ],
      atMs,
    }));
  }
  return tasks;
}

/** Adds the conversations to a new workspace's records when the scenario asks for them. */
export function seedManyConversations(record, options, ownerID, nowMs) {
  if (!options || typeof options !== 'object') return;
  const asked = Number.isInteger(options.count) ? options.count : MANY_CONVERSATIONS_DEFAULT;
  const count = Math.max(0, Math.min(LIMIT, asked));
  record.tasks = [...(record.tasks ?? []), ...manyConversationTasks({ count, creatorID: ownerID, nowMs })];
}
