// The roads a composed message takes: a new workflow, a message into a workflow, a message or a
// requirement for a local task, or a supplement to a task running on another device. Each road
// signs the draft just before its request, so a resend of unchanged content carries the same
// requestID and the service applies it once.
import { apiPath } from '../../shell/api-path';
import type { Task } from '../../records/task';
import { cutToLimit, draftRequestText, reasoningOption, signDraft, signatureMarksLocalTaskMessage } from '../drafts/draft-edits';
import type { FreshDraftKind } from '../drafts/draft-edits';
import type { ConversationDraft, WorkflowTarget } from '../drafts/draft-model';
import { NEW_DRAFT_KEY } from '../drafts/draft-model';
import {
  type ConversationSubject,
  type Viewer,
  STOP_FIRST_STATES,
  controlsRemoteTask,
  isAssignee,
  ownsWorkflow,
  supplementStopsFirst,
} from './conversation-access';

export type ApiRequest = <T = unknown>(
  path: string,
  body?: unknown,
  options?: { timeoutMilliseconds?: number; signal?: AbortSignal },
) => Promise<T>;

export const WRITE_TIMEOUT_MS = 15_000;
export const TITLE_LIMIT = 120;
export const DEFAULT_CRITERIA = '完成会话要求，说明结果、验证情况和仍需处理的问题。';
export const STOP_NOT_CONFIRMED_TEXT = '等待原执行确认停止，暂不能重试。';
export const MISSING_WORKFLOW_ID_TEXT = '服务端没有返回已创建会话的标识，请保留草稿并重试确认。';
export const NO_REMOTE_CHANNEL_TEXT = '此会话当前没有可用的远程操作通道。';

export interface NewConversationChoices {
  projectID: string;
  model: string;
  reasoningEffort: string | null;
  approvalMode: string;
  criteria: string;
  target: WorkflowTarget;
}

export interface SendDependencies {
  api: ApiRequest;
  // Failure texts are thrown already in the reader's language.
  translate: (text: string) => string;
}

export interface SendContext {
  draftKey: string;
  subject: ConversationSubject | undefined;
  user: Viewer;
  localNodeID: string | undefined;
  choices: NewConversationChoices;
  // The conversation's node-queue entry state, when it has one.
  queueEntryState: string | undefined;
  // The draft as stored right now (a synchronous mirror, not a render's copy).
  readDraft: () => ConversationDraft;
  storeDraft: (draft: ConversationDraft) => void;
  resetDraftAfterSend: (key: string, requestID: string, kind: FreshDraftKind) => void;
  clearComposedParts: (key: string) => void;
  // The selection as it is now, so a slow reply never drags the user back.
  currentSelection: () => string | null;
  selectConversation: (key: string) => void;
  followLatest: () => void;
  pollNodeQueue: () => void;
}

export function newConversationTitle(text: string): string {
  const line = text.trim().split(/\r?\n|\r/).find((candidate) => candidate.trim() !== '') ?? '';
  return cutToLimit(line.trim(), TITLE_LIMIT);
}

function attachmentIDs(draft: ConversationDraft): string[] {
  return draft.files.map((entry) => entry.descriptor?.id ?? entry.id);
}

function sign(context: SendContext, body: Record<string, unknown>, signedBody = body, patch: Partial<ConversationDraft> = {}) {
  const signed = signDraft({ ...context.readDraft(), ...patch }, signedBody);
  context.storeDraft(signed.draft);
  return signed.requestID;
}

const writeLimit = { timeoutMilliseconds: WRITE_TIMEOUT_MS };

export async function runLocalTask(api: ApiRequest, task: Task, text?: string): Promise<void> {
  if (task.state === 'open') await api(apiPath`/tasks/${task.id}/claim`, {}, writeLimit);
  const body: Record<string, unknown> = { confirmed: true };
  if (task.sessionID) body.addition = text || task.description;
  await api(apiPath`/tasks/${task.id}/run`, body, writeLimit);
}

export async function controlRemoteTask(
  deps: SendDependencies,
  subject: ConversationSubject | undefined,
  user: Viewer,
  action: Record<string, unknown>,
): Promise<void> {
  const remote = subject?.remote;
  if (!remote || !controlsRemoteTask(remote, user)) throw new Error(deps.translate(NO_REMOTE_CHANNEL_TEXT));
  await deps.api(
    apiPath`/network/tasks/${remote.id}/control`,
    { expectedExecutionSequence: remote.executionSequence, action, confirmed: true },
    writeLimit,
  );
}

async function sendToWorkflow(deps: SendDependencies, context: SendContext, text: string): Promise<void> {
  const workflow = context.subject!.workflow!;
  const draft = context.readDraft();
  const body: Record<string, unknown> = { text, attachmentIDs: attachmentIDs(draft) };
  if (ownsWorkflow(workflow, context.user, context.localNodeID)) {
    body.model = draft.model ?? null;
    Object.assign(body, reasoningOption(draft, draft.reasoningEffort ?? null));
  }
  const requestID = sign(context, body);
  await deps.api(apiPath`/workflows/${workflow.id}/messages`, { ...body, requestID }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
  context.followLatest();
  context.resetDraftAfterSend(context.draftKey, requestID, 'workflow');
}

async function messageLocalTask(deps: SendDependencies, context: SendContext, task: Task, text: string): Promise<void> {
  const before = context.readDraft();
  if (!signatureMarksLocalTaskMessage(before) && STOP_FIRST_STATES.has(task.state)) {
    const stopped = await deps.api<Partial<Task>>(apiPath`/tasks/${task.id}/stop`, {}, writeLimit);
    const sameRun =
      Boolean(task.sessionID) &&
      stopped?.id === task.id &&
      stopped.state === 'stopped' &&
      stopped.sessionID === task.sessionID;
    if (!sameRun) throw new Error(deps.translate(STOP_NOT_CONFIRMED_TEXT));
  }
  const draft = context.readDraft();
  const model = draft.model ?? task.model;
  const body: Record<string, unknown> = {
    text,
    ...(model !== undefined && model !== null ? { model } : {}),
    ...reasoningOption(draft, draft.reasoningEffort ?? null),
    confirmed: true,
  };
  const requestID = sign(context, body, { ...body, messageKind: 'local-task' }, model !== undefined ? { model } : {});
  await deps.api(apiPath`/tasks/${task.id}/messages`, { ...body, requestID }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
  context.followLatest();
  context.resetDraftAfterSend(context.draftKey, requestID, 'local');
}

// The service appends a requirement each time it is posted, so once it has been taken the draft is
// marked and a retry after a failed claim or run sends only those two.
const requirementTaken = (text: string) => ({ text, messageKind: 'requirement-taken' });

export function requirementAlreadyTaken(draft: ConversationDraft, text: string): boolean {
  return draft.requestSignature !== undefined && draft.requestSignature === signDraft(draft, requirementTaken(text)).signature;
}

async function addRequirement(deps: SendDependencies, context: SendContext, task: Task, text: string): Promise<void> {
  let current = task;
  if (!requirementAlreadyTaken(context.readDraft(), text)) {
    const updated = await deps.api<Task>(apiPath`/tasks/${task.id}/requirements`, { text }, writeLimit);
    sign(context, requirementTaken(text));
    if (updated && typeof updated === 'object' && updated.id === task.id) current = updated;
  }
  if (isAssignee(task, context.user) && context.queueEntryState !== 'waiting' && context.queueEntryState !== 'held') {
    await runLocalTask(deps.api, current, text);
  }
  context.clearComposedParts(context.draftKey);
}

async function createConversation(deps: SendDependencies, context: SendContext, text: string): Promise<void> {
  const draft = context.readDraft();
  const { choices } = context;
  const staysHere =
    choices.target.mode === 'automatic' || choices.target.nodeID === context.localNodeID;
  const criteria = choices.criteria.trim() || deps.translate(DEFAULT_CRITERIA);
  const files = attachmentIDs(draft);
  const body: Record<string, unknown> = {
    title: newConversationTitle(draft.text),
    ...(files.length > 0 ? { attachmentIDs: files } : {}),
    description: text,
    criteria,
    projectID: choices.projectID || null,
    model: staysHere ? choices.model || null : null,
    ...(staysHere ? reasoningOption(draft, choices.reasoningEffort) : {}),
    approvalMode: choices.approvalMode,
    target: choices.target,
  };
  const requestID = sign(context, body);
  const reply = await deps.api<{ id?: unknown }>('/workflows', { ...body, requestID }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
  const id = reply?.id;
  if (typeof id !== 'string' || id.trim() === '') throw new Error(deps.translate(MISSING_WORKFLOW_ID_TEXT));
  if (context.currentSelection() === null) context.selectConversation(`workflow:${id}`);
  context.resetDraftAfterSend(NEW_DRAFT_KEY, requestID, 'workflow');
  context.pollNodeQueue();
}

// Runs the road of the selected conversation; the caller runs it inside the busy gate.
export async function deliverMessage(deps: SendDependencies, context: SendContext): Promise<void> {
  const text = draftRequestText(context.readDraft());
  const subject = context.subject;
  if (!subject) return createConversation(deps, context, text);
  if (subject.workflow) return sendToWorkflow(deps, context, text);
  const task = subject.localTask;
  if (task && supplementStopsFirst(task, context.user, signatureMarksLocalTaskMessage(context.readDraft()))) {
    return messageLocalTask(deps, context, task, text);
  }
  if (task) return addRequirement(deps, context, task, text);
  if (subject.remote || subject.brainTask) {
    await controlRemoteTask(deps, subject, context.user, { kind: 'supplement', text });
    context.clearComposedParts(context.draftKey);
  }
}

export interface SendGate {
  textBlank: boolean;
  busy: boolean;
  stopPhase: string | null;
  canWrite: boolean;
  overLimit: boolean;
  needsReadyAttachments: boolean;
  attachmentsReady: boolean;
}

export function sendAllowed(gate: SendGate): boolean {
  if (gate.textBlank || gate.busy || !gate.canWrite || gate.overLimit) return false;
  if (gate.stopPhase === 'waiting' || gate.stopPhase === 'confirming') return false;
  return !(gate.needsReadyAttachments && !gate.attachmentsReady);
}
