// A long conversation for scale runs: a local task with many earlier messages that streams a long
// markdown reply (code blocks, a table, lists) in evenly paced batches.
//
// Scenario key "longConversation": { messages?: 200, taskID?, replyBytes?: 32768, batches?: 150,
// intervalMs?: 50, startAfterMs? }. Without `startAfterMs` the reply streams only when asked
// (test control "/api/test/long-reply").
import { isoTime, makeMessage, makeTask } from '../store/records.mjs';

export const LONG_CONVERSATION_TASK_ID = '00000000-0000-4000-8000-10e6c0000200';

const SECTION = (index) => [
  `## Part ${index}: what changed`,
  '',
  `The release gathers the fixes of round ${index}. Each change keeps the existing behaviour and adds a check, so a reader can follow it step by step without opening the sources.`,
  '',
  '- the parser keeps its old entry point',
  '- the writer flushes before it renames',
  `- round ${index} adds one regression test`,
  '',
  '```js',
  `export function round${index}(items) {`,
  '  const kept = items.filter((item) => item.enabled);',
  '',
  '  return kept.map((item) => ({ ...item, round: ' + index + ' }));',
  '}',
  '```',
  '',
  '| file | additions | deletions |',
  '|---|---:|---:|',
  `| src/round-${index}.js | ${index * 3} | ${index} |`,
  `| test/round-${index}.test.js | ${index * 5} | 0 |`,
  '',
  `> Note ${index}: nothing here needs a migration.`,
  '',
].join('\n');

/** Markdown of at least `bytes` UTF-8 bytes. */
export function longReplyText(bytes = 32 * 1024) {
  let text = '# Release notes\n\n';
  for (let index = 1; Buffer.byteLength(text) < bytes; index += 1) text += `${SECTION(index)}\n`;
  return text;
}

/** The task and its earlier messages, alternating request and answer. */
export function longConversationTask({ creatorID, nowMs, messages = 200, id = LONG_CONVERSATION_TASK_ID }) {
  const earlier = [];
  for (let index = 0; index < messages; index += 1) {
    const atMs = nowMs - (messages - index) * 60_000;
    const role = index % 2 === 0 ? 'user' : 'assistant';
    const text = role === 'user' ? `Request ${index / 2 + 1}: tidy the next part of the release.` : `Done with part ${(index + 1) / 2}.\n\n- checked\n- **tested**`;
    earlier.push(makeMessage({ id: `long-${index}`, role, text, createdMs: atMs, completedMs: role === 'assistant' ? atMs + 5_000 : undefined }));
  }
  return makeTask({
    id, title: 'Release notes, long conversation', description: 'Write the release notes', state: 'running',
    creatorID, sessionID: 'ses_long', runAfter: 1, messages: earlier, atMs: nowMs,
  });
}

/**
 * Streams `text` into a new assistant message of the task in `batches` even pieces, one every
 * `intervalMs`, through the engine's timers (so closing the service stops it).
 */
export function streamLongReply(app, taskID, { replyBytes, batches = 150, intervalMs = 50 } = {}) {
  const task = app.workspace.task(taskID);
  if (!task) return false;
  const text = longReplyText(replyBytes);
  // Where each batch ends in the text, never inside a character.
  const ends = [];
  for (const character of text) ends.push((ends.at(-1) ?? 0) + character.length);
  const size = Math.ceil(ends.length / batches);
  const message = makeMessage({ role: 'assistant', text: '', createdMs: app.now() });
  message.streamVersion = 0;
  task.messages.push(message);
  task.state = 'running';
  task.version += 1;
  task.updatedAt = isoTime(app.now());
  app.commit();
  const send = (batch) => {
    const current = app.workspace.task(taskID);
    const live = current?.messages.find((candidate) => candidate.id === message.id);
    if (!live || current.state !== 'running') return;
    live.text = text.slice(0, ends[Math.min(ends.length, (batch + 1) * size) - 1]);
    live.streamVersion += 1;
    app.events.broadcast('task-stream', { taskID, sessionID: current.sessionID, runAfter: current.runAfter, message: live });
    if ((batch + 1) * size < ends.length) app.engine.later(`long-reply:${taskID}`, intervalMs, () => send(batch + 1));
    else app.workspace.saveSoon();
  };
  app.engine.later(`long-reply:${taskID}`, intervalMs, () => send(0));
  return true;
}

/** Adds the long conversation to a new workspace's records. */
export function seedLongConversation(record, options, ownerID, nowMs) {
  if (!options || typeof options !== 'object') return;
  const task = longConversationTask({ creatorID: ownerID, nowMs, messages: options.messages ?? 200, id: options.taskID ?? LONG_CONVERSATION_TASK_ID });
  record.tasks = [...(record.tasks ?? []), task];
}

/** Starts the scenario's reply on its own when the scenario names a start time. */
export function startLongConversation(app, options) {
  if (!options || typeof options !== 'object' || !Number.isFinite(options.startAfterMs)) return;
  app.engine.later('long-reply-start', options.startAfterMs, () => streamLongReply(app, options.taskID ?? LONG_CONVERSATION_TASK_ID, options));
}
