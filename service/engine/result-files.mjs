// The files the stand-in engine's runs leave behind, kept in the task-file store so the page lists,
// previews and retrieves them like any task's results:
//   - a conversation task's finished run writes its reply as a Markdown result;
//   - a workflow step run on a paired device keeps its table there ("remote"): it arrives here only
//     once someone asks for it;
//   - a workflow's closing step writes the delivery notes here: one line per step.
import { randomUUID } from 'node:crypto';

import { taskFileStore } from '../files/task-file-store.mjs';
import { firstLine } from './reply-text.mjs';

export const REPLY_FILE = '任务结果.md';
export const PEER_TABLE_FILE = '处理结果.csv';
export const DELIVERY_NOTES_FILE = '交付说明.md';
// Where a paired device keeps what its runs produced (shown as the file's source path).
const PEER_RESULTS = '/srv/tarnwey/results';

const PEER_TABLE = ['指标,本周,上周', '完成任务,18,15', '进行中,4,6', '失败,2,3', ''].join('\n');

/** A conversation task's reply, written beside the task once its run ends. */
export function writeReplyFile(app, task) {
  const reply = task.messages.at(-1)?.text ?? '';
  return taskFileStore(app).addResult(`local:${task.id}`, { id: randomUUID(), name: REPLY_FILE, text: `# ${task.title}\n\n${reply}\n` });
}

/** The table a step's run on a paired device produced; it stays there until it is fetched. */
export function leavePeerTable(app, executionID, peerID, table = PEER_TABLE) {
  return taskFileStore(app).addResult(`remote:${executionID}`, {
    id: randomUUID(), name: PEER_TABLE_FILE, text: table, state: 'remote', sourceNodeID: peerID, sourcePath: `${PEER_RESULTS}/${PEER_TABLE_FILE}`,
  });
}

/** The closing step's notes: what each step of the round reported. */
export function writeDeliveryNotes(app, executionID, workflow) {
  const gist = (text) => firstLine(text).replace(/^#+\s*/, '');
  const lines = workflow.steps.map((step) => `- ${step.title}：${gist(step.checkpoint || step.attempts.at(-1)?.summary || '')}`);
  return taskFileStore(app).addResult(`local:${executionID}`, { id: randomUUID(), name: DELIVERY_NOTES_FILE, text: `# ${workflow.title}\n\n${lines.join('\n')}\n` });
}
