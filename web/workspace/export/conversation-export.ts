// A conversation's visible record as a Markdown or JSON file: the rounds of requests and answers,
// the queued requests, and what the file does not hold.
import type { AttachmentDescriptor } from '../../records/attachment';
import type { Workflow } from '../../records/workflow';
import { t } from '../../shell/messages';
import type { ConversationItem } from '../records/conversation-items';
import { conversationSummaryText } from '../records/status-texts';
import {
  attemptResultText,
  currentRoundRequestID,
  queuedWorkflowMessages,
  workflowFinalResponses,
  workflowRoundViews,
} from '../records/workflow-rules';

export type ExportEntryKind = 'request' | 'response' | 'plan' | 'step-result' | 'queued-request';
export type ExportFormat = 'markdown' | 'json';

export interface ExportAttachment {
  name: string;
  bytes: number;
  mime: string;
}

export interface ExportEntry {
  kind: ExportEntryKind;
  text: string;
  stepTitle?: string;
  attempt?: number;
  attachments?: ExportAttachment[];
}

export type ExportLimitation = 'visible-records-only' | 'no-tool-payloads' | 'attachment-metadata-only' | 'remote-transcript-unavailable' | 'no-response-recorded';

export interface ConversationExport {
  schemaVersion: 1;
  format: 'tarnwey-visible-conversation';
  exportedAt: string;
  conversation: { key: string; title: string; kind: 'workflow' | 'brain' | 'remote' | 'task'; createdAt: string; updatedAt: string; incoming: boolean };
  coverage: 'workflow-rounds' | 'local-messages' | 'summary-only' | 'request-only';
  limitations: ExportLimitation[];
  rounds: { number: number; entries: ExportEntry[] }[];
  queuedRequests: ExportEntry[];
}

export const LIMITATION_TEXTS: Readonly<Record<ExportLimitation, string>> = {
  'visible-records-only': '仅导出当前账号可见的已同步记录，不是应用备份。',
  'no-tool-payloads': '不额外导出工具记录、内部执行提示、应用保存的模型配置或凭据；消息正文按原文保留。',
  'attachment-metadata-only': '附件仅保留名称、类型和大小，不包含文件内容或下载权限。',
  'remote-transcript-unavailable': '本机没有此会话的完整执行消息，仅导出已同步的需求和结果摘要。',
  'no-response-recorded': '当前记录中没有可导出的回答。',
};

export const INVALID_EXPORT_TIME = 'Invalid export timestamp';

function attachmentsOf(files: readonly AttachmentDescriptor[] | undefined): ExportAttachment[] {
  return (files ?? []).map((file) => ({ name: String(file.name ?? ''), bytes: Number(file.bytes ?? 0), mime: String(file.mime ?? '') }));
}

function entry(kind: ExportEntryKind, text: string, extra: Omit<ExportEntry, 'kind' | 'text'> = {}): ExportEntry {
  const attachments = extra.attachments && extra.attachments.length > 0 ? extra.attachments : undefined;
  return { kind, text, ...(extra.stepTitle !== undefined ? { stepTitle: extra.stepTitle } : {}), ...(extra.attempt !== undefined ? { attempt: extra.attempt } : {}), ...(attachments ? { attachments } : {}) };
}

function roundEntries(workflow: Workflow, view: Workflow): ExportEntry[] {
  const requestID = currentRoundRequestID(view);
  const queued = workflow.messages.find((message) => message.requestID === requestID);
  const requestFiles = queued ? queued.inputFiles : requestID === workflow.requestID ? view.inputFiles : [];
  const entries = [entry('request', view.description, { attachments: attachmentsOf(requestFiles) })];
  const responses = workflowFinalResponses(view);
  for (const response of responses) {
    if (response.summary.trim() === '') continue;
    entries.push(entry('response', response.summary, { stepTitle: response.step.title, attempt: response.attempt.number, attachments: attachmentsOf(response.attempt.outputFiles) }));
  }
  if ((view.summary ?? '').trim() !== '') entries.push(entry('plan', view.summary!));
  for (const step of [view.planner, ...view.steps]) {
    for (const attempt of step.attempts) {
      if (responses.some((response) => response.attempt === attempt)) continue;
      const text = attemptResultText(step, attempt);
      if (text.trim() === '') continue;
      entries.push(entry('step-result', text, { stepTitle: step.title, attempt: attempt.number, attachments: attachmentsOf(attempt.outputFiles) }));
    }
  }
  return entries;
}

function conversationKind(item: ConversationItem): ConversationExport['conversation']['kind'] {
  if (item.workflow) return 'workflow';
  if (item.localTask) return 'task';
  if (item.brainTask) return 'brain';
  return 'remote';
}

export function buildConversationExport(item: ConversationItem, exportedAt: string): ConversationExport {
  if (Number.isNaN(Date.parse(exportedAt))) throw new Error(INVALID_EXPORT_TIME);
  const result: ConversationExport = {
    schemaVersion: 1,
    format: 'tarnwey-visible-conversation',
    exportedAt,
    conversation: { key: item.key, title: item.title, kind: conversationKind(item), createdAt: item.createdAt, updatedAt: item.updatedAt, incoming: item.incoming },
    coverage: 'request-only',
    limitations: ['visible-records-only', 'no-tool-payloads', 'attachment-metadata-only'],
    rounds: [],
    queuedRequests: [],
  };
  const workflow = item.workflow;
  const task = item.localTask;
  if (workflow) {
    result.coverage = 'workflow-rounds';
    result.rounds = workflowRoundViews(workflow).map((view, index) => ({ number: index + 1, entries: roundEntries(workflow, view) }));
    result.queuedRequests = queuedWorkflowMessages(workflow).map((message) => entry('queued-request', message.text, { attachments: attachmentsOf(message.inputFiles) }));
  } else if (task) {
    const entries: ExportEntry[] = [];
    const requestFiles = attachmentsOf(task.inputFiles);
    if (!task.messages.some((message) => message.role === 'user')) entries.push(entry('request', item.description, { attachments: requestFiles }));
    let firstUser = true;
    for (const message of task.messages) {
      if (message.role === 'user' && firstUser) {
        firstUser = false;
        entries.push(entry('request', item.description, { attachments: requestFiles }));
        continue;
      }
      if (message.text.trim() === '') continue;
      if (message.role === 'user') entries.push(entry('request', message.text));
      else if (message.role === 'assistant') entries.push(entry('response', message.text));
    }
    result.coverage = task.messages.length > 0 ? 'local-messages' : 'request-only';
    result.rounds = [{ number: 1, entries }];
  } else {
    const summary = conversationSummaryText(item);
    const files = item.brainTask?.inputFiles ?? item.remote?.inputFiles;
    const entries = [entry('request', item.description, { attachments: attachmentsOf(files) })];
    if (summary.trim() !== '') entries.push(entry('response', summary));
    result.coverage = summary.trim() !== '' ? 'summary-only' : 'request-only';
    result.limitations.push('remote-transcript-unavailable');
    result.rounds = [{ number: 1, entries }];
  }
  const answered = result.rounds.some((round) => round.entries.some((each) => each.kind === 'response' || each.kind === 'step-result'));
  if (!answered) result.limitations.push('no-response-recorded');
  return result;
}

const KIND_LABELS: Readonly<Record<ExportEntryKind, string>> = {
  request: '用户要求',
  response: '回答',
  plan: '计划说明',
  'step-result': '步骤结果',
  'queued-request': '待执行消息',
};

export function escapeMarkdownTitle(title: string): string {
  return title.replace(/[\r\n\u2028\u2029]+/g, ' ').replace(/[\\`*_{}[\]<>#!|]/g, '\\$&');
}

export function fenced(text: string): string {
  const longest = Math.max(0, ...Array.from(text.matchAll(/`+/g), (match) => match[0].length));
  const fence = '`'.repeat(Math.max(3, longest + 1));
  return `${fence}text\n${text}${text.endsWith('\n') ? '' : '\n'}${fence}`;
}

function entryLines(item: ExportEntry): string[] {
  const heading = `### ${t(KIND_LABELS[item.kind])}${item.stepTitle !== undefined ? ` · ${escapeMarkdownTitle(item.stepTitle)}` : ''}`;
  const lines = [heading, '', fenced(item.text), ''];
  if (item.attachments && item.attachments.length > 0) {
    const list = item.attachments.map((file) => `${file.name} (${file.bytes} bytes; ${file.mime})`).join('\n');
    lines.push(t('附件清单'), '', fenced(list), '');
  }
  return lines;
}

export function exportText(value: ConversationExport, format: ExportFormat): string {
  if (format === 'json') return `${JSON.stringify(value, null, 2)}\n`;
  const lines = [`# ${escapeMarkdownTitle(value.conversation.title)}`, '', `${t('导出时间')}：${value.exportedAt}`, ''];
  for (const limitation of value.limitations) lines.push(`- ${t(LIMITATION_TEXTS[limitation])}`);
  lines.push('');
  for (const round of value.rounds) {
    lines.push(`## ${t('第 {{count}} 轮', { count: round.number })}`, '');
    for (const item of round.entries) lines.push(...entryLines(item));
  }
  if (value.queuedRequests.length > 0) {
    lines.push(`## ${t('待执行消息')}`, '');
    for (const item of value.queuedRequests) lines.push(...entryLines(item));
  }
  return lines.join('\n');
}

// Characters no file name may hold, controls, and the marks that reorder text on screen.
const UNSAFE_NAME_CHARACTERS = /[<>:"/\\|?*\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;
const NAME_BYTES = 140;

function trimEnd(name: string): string {
  return name.replace(/[. ]+$/, '');
}

export function exportFileName(title: string, format: ExportFormat, exportedAt: string): string {
  let name = trimEnd(title.normalize('NFC').replace(UNSAFE_NAME_CHARACTERS, '-').replace(/\s+/g, ' ').trim());
  const encoder = new TextEncoder();
  if (encoder.encode(name).length > NAME_BYTES) {
    let cut = '';
    for (const character of name) {
      if (encoder.encode(cut + character).length > NAME_BYTES) break;
      cut += character;
    }
    name = trimEnd(cut);
  }
  if (name === '') name = 'conversation';
  const head = exportedAt.slice(0, 10);
  const date = /^\d{4}-\d{2}-\d{2}$/.test(head) ? head : 'export';
  return `tarnwey-${name}-${date}${format === 'json' ? '.json' : '.md'}`;
}

export const EXPORT_MIME_TYPES: Readonly<Record<ExportFormat, string>> = {
  json: 'application/json;charset=utf-8',
  markdown: 'text/markdown;charset=utf-8',
};
