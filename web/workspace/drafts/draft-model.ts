// The draft record of the composer: one per conversation key plus "new", kept in local storage and
// mirrored to the service. Everything here is plain data; the edits live in draft-edits.ts.

import { isConversationKey } from '../../records/identifiers';

export type WorkflowTarget =
  | { mode: 'automatic' }
  | { mode: 'preferred' | 'locked'; nodeID: string };

export type DraftRouting =
  | { kind: 'workflow'; target: WorkflowTarget; name?: string }
  | { kind: 'local' }
  | { kind: 'automatic' }
  | { kind: 'node'; nodeID: string };

export interface AttachmentDescriptor {
  id: string;
  name: string;
  bytes: number;
  sha256: string;
  mime: string;
}

// The upload entry of the attachment picker; the picker owns the upload, the draft only carries it.
export interface AttachmentEntry {
  id: string;
  file: { name: string; size: number; type: string };
  state: string;
  descriptor?: AttachmentDescriptor;
  error?: string;
  removing?: boolean;
}

export interface MessageQuote {
  text: string;
  author: 'user' | 'assistant';
}

export type ContextReference =
  | { kind: 'file'; id: string; projectID: string; projectName: string; path: string }
  | {
      kind: 'skill' | 'memory';
      id: string;
      entryID: string;
      nodeID: string;
      revision: string;
      name: string;
      category: string;
      description: string;
    };

export interface ConversationDraft {
  text: string;
  routing: DraftRouting;
  requestID: string;
  requestSignature?: string;
  files: AttachmentEntry[];
  quote?: MessageQuote | null;
  references?: ContextReference[];
  model?: string | null;
  reasoningEffort?: string | null;
}

export type ApprovalChoice = 'default' | 'ask' | 'auto' | 'full';
export type SendMode = 'enter' | 'ctrl-enter';

export interface DraftSettings {
  projectID: string;
  model: string;
  reasoningEffort?: string | null;
  approvalChoice: ApprovalChoice;
  criteria: string;
  sendMode: SendMode;
}

export interface DraftStore {
  version: 1;
  savedAt: number;
  drafts: Record<string, ConversationDraft>;
  settings?: DraftSettings;
}

export const NEW_DRAFT_KEY = 'new';
export const DRAFTS_SCOPE_PREFIX = 'tarnwey:drafts:v1:';
export const STORED_TEXT_LIMIT = 12_000;
export const NEW_AUTOMATIC_LIMIT = 4_000;
export const QUOTE_LIMIT = 12_000;
export const CRITERIA_LIMIT = 4_000;
export const MAX_STORED_FILES = 5;
export const MAX_REFERENCES = 8;
export const UNFINISHED_UPLOAD_ERROR = '上传尚未完成，请移除此附件后重新选择。';

const REQUEST_ID = /^[0-9a-f-]{36}$/i;
const REASONING_LEVEL = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;

export function isDraftKey(value: unknown): value is string {
  return value === NEW_DRAFT_KEY || isConversationKey(value);
}

export function isRequestIDText(value: unknown): value is string {
  return typeof value === 'string' && REQUEST_ID.test(value);
}

export function isReasoningLevel(value: unknown): value is string | null {
  return value === null || (typeof value === 'string' && REASONING_LEVEL.test(value));
}

export function isModelChoice(value: unknown): value is string | null {
  return value === null || (typeof value === 'string' && value.length >= 1 && value.length <= 200);
}

export function draftsScopeKey(localNodeID: string | undefined | null, userID: string): string {
  return `${DRAFTS_SCOPE_PREFIX}${localNodeID || 'local'}:${userID}`;
}

export function newRequestID(): string {
  return crypto.randomUUID();
}

export function freshNewConversationDraft(): ConversationDraft {
  return { text: '', routing: { kind: 'workflow', target: { mode: 'automatic' } }, requestID: newRequestID(), files: [] };
}

export function freshLocalDraft(): ConversationDraft {
  return { text: '', routing: { kind: 'local' }, requestID: newRequestID(), files: [] };
}

export function routingKey(routing: DraftRouting): string {
  if (routing.kind === 'workflow') {
    return routing.target.mode === 'automatic'
      ? 'workflow:automatic'
      : `workflow:${routing.target.mode}:${routing.target.nodeID}`;
  }
  if (routing.kind === 'node') return `node:${routing.nodeID}`;
  return routing.kind;
}

export function draftHasContent(draft: ConversationDraft): boolean {
  return (
    draft.text.trim() !== '' ||
    Boolean(draft.quote) ||
    draft.files.length > 0 ||
    (draft.references?.length ?? 0) > 0
  );
}

export function defaultDraftSettings(): DraftSettings {
  return { projectID: '', model: '', reasoningEffort: null, approvalChoice: 'default', criteria: '', sendMode: 'enter' };
}
