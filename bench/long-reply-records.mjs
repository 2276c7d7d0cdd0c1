// What the benchmarks of long replies share: their command line, the owner they sign in as, and a
// local task holding a request and its long reply.
import { join, resolve } from 'node:path';

export const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };

/** The value after `--name` on the command line, if given. */
export function argument(name) {
  const at = process.argv.indexOf(name);
  return at < 0 ? undefined : process.argv[at + 1];
}

/** The page built to measure: the first argument when it is not an option, else dist/. */
export function distDirectory() {
  const given = process.argv[2]?.startsWith('--') ? undefined : process.argv[2];
  return resolve(given ?? join(import.meta.dirname, '..', 'dist'));
}

const at = '2025-06-01T08:00:00.000Z';

/** The conversation of the long reply, and a short one opened before it. */
export const BIG = { id: '6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e38', title: 'Summarise the survey' };
export const SMALL = { id: '0a4d6c1e-3b2f-4e9a-8c7d-5e6f7a8b9c0d', title: 'Check the notes' };
/** What of a reply still waits for its tree or its drawing. */
export const PENDING = '[data-markdown-pending], .message-markdown-pending, .message-markdown[aria-busy="true"]';

/** A finished local task of `owner`, `minutes` after the others' time, asked for its title and answered `text`. */
export function taskWith(task, text, minutes) {
  const time = new Date(Date.parse(at) + minutes * 60_000).toISOString();
  return {
    id: task.id, title: task.title, description: task.title, criteria: '', state: 'review', version: 1,
    sessionID: `ses_${minutes}`, runAfter: 1, approvals: [], questions: [], creatorID: owner.id, assigneeID: owner.id,
    approverID: owner.id, approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [],
    artifacts: [], error: null, createdAt: time, updatedAt: time,
    messages: [
      { id: `${task.id}-ask`, role: 'user', text: task.title, requestID: '', inputFiles: [], truncated: false },
      { id: `${task.id}-reply`, role: 'assistant', text, requestID: '', inputFiles: [], truncated: false },
    ],
  };
}

export const word = (index) => ['tide', 'moss', 'lantern', 'oak', 'river', 'stone'][index % 6];
export const oneLineParagraphs = (count) => Array.from({ length: count }, (_, index) => `Paragraph ${index + 1}: the ${word(index)} stays.`).join('\n\n');
