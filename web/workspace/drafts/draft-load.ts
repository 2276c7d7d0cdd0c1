// Reading a stored drafts store (local storage or the service's mirror) and choosing between the two.
// Anything the page could not have written is dropped here, entry by entry, so one damaged draft
// never costs the others.
import { isAttachmentDescriptor } from './attachment-descriptor';
import {
  type ApprovalChoice,
  type AttachmentEntry,
  type ContextReference,
  type ConversationDraft,
  type DraftRouting,
  type DraftSettings,
  type DraftStore,
  CRITERIA_LIMIT,
  MAX_REFERENCES,
  MAX_STORED_FILES,
  NEW_DRAFT_KEY,
  QUOTE_LIMIT,
  STORED_TEXT_LIMIT,
  UNFINISHED_UPLOAD_ERROR,
  freshNewConversationDraft,
  isDraftKey,
  isModelChoice,
  isReasoningLevel,
  isRequestIDText,
  newRequestID,
} from './draft-model';
import { isSafeWorkspacePath, isSecretFilePath } from './workspace-path';
import { isNodeID } from '../../records/identifiers';
import { isPlainRecord } from '../../shell/own-key';

function textWithin(value: unknown, min: number, max: number): value is string {
  return typeof value === 'string' && value.length >= min && value.length <= max;
}

function emptyStore(): DraftStore {
  return { version: 1, savedAt: 0, drafts: { [NEW_DRAFT_KEY]: freshNewConversationDraft() } };
}

function readRouting(value: unknown): DraftRouting | null {
  if (!isPlainRecord(value)) return null;
  switch (value.kind) {
    case 'local':
    case 'automatic':
      return { kind: value.kind };
    case 'node':
      return isNodeID(value.nodeID) ? { kind: 'node', nodeID: value.nodeID } : null;
    case 'workflow': {
      const target = value.target;
      if (!isPlainRecord(target)) return null;
      const keys = Object.keys(target).sort().join();
      let routing: DraftRouting;
      if (keys === 'mode' && target.mode === 'automatic') routing = { kind: 'workflow', target: { mode: 'automatic' } };
      else if (keys === 'mode,nodeID' && (target.mode === 'preferred' || target.mode === 'locked') && isNodeID(target.nodeID))
        routing = { kind: 'workflow', target: { mode: target.mode, nodeID: target.nodeID } };
      else return null;
      if (typeof value.name === 'string') routing.name = value.name;
      return routing;
    }
    default:
      return null;
  }
}

function readFiles(value: unknown): AttachmentEntry[] {
  if (!Array.isArray(value)) return [];
  const kept: AttachmentEntry[] = [];
  for (const entry of value.slice(0, MAX_STORED_FILES)) {
    if (!isPlainRecord(entry) || typeof entry.id !== 'string' || !isPlainRecord(entry.file)) continue;
    const { name, size, type } = entry.file;
    if (typeof name !== 'string' || typeof size !== 'number' || !Number.isFinite(size)) continue;
    const file = { name, size, type: typeof type === 'string' ? type : '' };
    // An upload cannot resume after a reload, so anything short of a verified upload is failed.
    if (entry.state === 'complete' && isAttachmentDescriptor(entry.descriptor)) {
      kept.push({ id: entry.id, file, state: 'complete', descriptor: entry.descriptor });
    } else {
      kept.push({ id: entry.id, file, state: 'failed', error: UNFINISHED_UPLOAD_ERROR });
    }
  }
  return kept;
}

export function isContextReference(value: unknown): value is ContextReference {
  if (!isPlainRecord(value) || !textWithin(value.id, 1, 2100)) return false;
  if (value.kind === 'file') {
    return (
      textWithin(value.projectID, 1, 120) &&
      textWithin(value.projectName, 0, 120) &&
      isSafeWorkspacePath(value.path) &&
      !isSecretFilePath(value.path) &&
      value.id === `file:${value.projectID}:${value.path}`
    );
  }
  if (value.kind === 'skill' || value.kind === 'memory') {
    return (
      textWithin(value.entryID, 1, 120) &&
      textWithin(value.nodeID, 1, 120) &&
      typeof value.revision === 'string' &&
      /^[0-9a-f]{12,64}$/.test(value.revision) &&
      textWithin(value.name, 1, 120) &&
      value.name.trim() !== '' &&
      textWithin(value.category, 0, 240) &&
      textWithin(value.description, 0, 600) &&
      value.id === `knowledge:${value.kind}:${value.entryID}`
    );
  }
  return false;
}

function readReference(value: ContextReference): ContextReference {
  if (value.kind === 'file') {
    const { kind, id, projectID, projectName, path } = value;
    return { kind, id, projectID, projectName, path };
  }
  const { kind, id, entryID, nodeID, revision, name, category, description } = value;
  return { kind, id, entryID, nodeID, revision, name, category, description };
}

function readDraft(value: unknown): ConversationDraft | null {
  if (!isPlainRecord(value)) return null;
  if (!textWithin(value.text, 0, STORED_TEXT_LIMIT) || !isRequestIDText(value.requestID)) return null;
  const routing = readRouting(value.routing);
  if (!routing) return null;
  const draft: ConversationDraft = { text: value.text, routing, requestID: value.requestID, files: readFiles(value.files) };
  if (typeof value.requestSignature === 'string') draft.requestSignature = value.requestSignature;
  if (Array.isArray(value.references)) {
    const references = value.references.slice(0, MAX_REFERENCES).filter(isContextReference).map(readReference);
    if (references.length > 0) draft.references = references;
  }
  if ('model' in value && isModelChoice(value.model)) draft.model = value.model;
  if ('reasoningEffort' in value && isReasoningLevel(value.reasoningEffort)) draft.reasoningEffort = value.reasoningEffort;
  const quote = value.quote;
  if (quote !== undefined && quote !== null) {
    if (
      isPlainRecord(quote) &&
      textWithin(quote.text, 1, QUOTE_LIMIT) &&
      quote.text.trim() !== '' &&
      (quote.author === 'user' || quote.author === 'assistant')
    ) {
      draft.quote = { text: quote.text, author: quote.author };
    } else {
      // The request this draft was signed for carried the quote; without it the next one is new.
      draft.requestID = newRequestID();
      delete draft.requestSignature;
    }
  }
  return draft;
}

const APPROVAL_CHOICES: readonly ApprovalChoice[] = ['default', 'ask', 'auto', 'full'];

function readSettings(value: unknown): DraftSettings | undefined {
  if (!isPlainRecord(value)) return undefined;
  const { projectID, model, criteria, approvalChoice } = value;
  if (typeof projectID !== 'string' || typeof model !== 'string' || typeof criteria !== 'string') return undefined;
  if (criteria.length > CRITERIA_LIMIT || !APPROVAL_CHOICES.includes(approvalChoice as ApprovalChoice)) return undefined;
  const settings: DraftSettings = {
    projectID,
    model,
    criteria,
    approvalChoice: approvalChoice as ApprovalChoice,
    sendMode: value.sendMode === 'ctrl-enter' ? 'ctrl-enter' : 'enter',
  };
  if ('reasoningEffort' in value && isReasoningLevel(value.reasoningEffort)) settings.reasoningEffort = value.reasoningEffort;
  return settings;
}

export function parseDraftStore(text: string | null | undefined): DraftStore {
  if (!text) return emptyStore();
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return emptyStore();
  }
  if (!isPlainRecord(parsed) || parsed.version !== 1 || !isPlainRecord(parsed.drafts)) return emptyStore();
  const store = emptyStore();
  for (const [key, value] of Object.entries(parsed.drafts)) {
    if (!isDraftKey(key)) continue;
    const draft = readDraft(value);
    if (draft) store.drafts[key] = draft;
  }
  const settings = readSettings(parsed.settings);
  if (settings) store.settings = settings;
  store.savedAt = Number.isSafeInteger(parsed.savedAt) ? (parsed.savedAt as number) : 0;
  return store;
}

// Between two windows of one user the newer save wins; on a tie the service's copy is taken, since
// it is the one every window sees.
export function chooseDraftStore(localText: string | null | undefined, serviceText: string | null | undefined): DraftStore {
  const local = parseDraftStore(localText);
  if (typeof serviceText !== 'string' || serviceText === '') return local;
  const service = parseDraftStore(serviceText);
  return service.savedAt >= local.savedAt ? service : local;
}

export interface ComposerChoices {
  projectID: string;
  model: string;
  reasoningEffort: string | null;
  approvalChoice: ApprovalChoice;
  criteria: string;
  sendMode: 'enter' | 'ctrl-enter';
}

export function seedComposerChoices(
  settings: DraftSettings | undefined,
  context: { policyProjectID?: string | null; projectIDs: readonly string[]; defaultModel?: string | null },
): ComposerChoices {
  return {
    projectID: settings?.projectID || context.policyProjectID || context.projectIDs[0] || '',
    model: settings?.model || context.defaultModel || '',
    reasoningEffort: settings?.reasoningEffort ?? null,
    approvalChoice: settings?.approvalChoice ?? 'default',
    criteria: settings?.criteria ?? '',
    sendMode: settings?.sendMode ?? 'enter',
  };
}
