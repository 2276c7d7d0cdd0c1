// Every change of a stored draft goes through these functions, so that the request identifier,
// the signature and the stored limits hold for every caller (typing, pickers, slash inserts,
// quotes, templates, the send roads).
import { composeMessageText, parseMessageText } from './composed-text';
import {
  type ContextReference,
  type ConversationDraft,
  type MessageQuote,
  MAX_REFERENCES,
  NEW_AUTOMATIC_LIMIT,
  NEW_DRAFT_KEY,
  QUOTE_LIMIT,
  STORED_TEXT_LIMIT,
  freshLocalDraft,
  freshNewConversationDraft,
  newRequestID,
  routingKey,
} from './draft-model';

export type DraftPatch = Partial<Omit<ConversationDraft, 'requestID' | 'requestSignature'>>;

// Cuts at the limit without leaving half of a surrogate pair behind.
export function cutToLimit(text: string, limit: number): string {
  if (text.length <= limit) return text;
  let end = limit;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

function isStorableQuote(quote: MessageQuote | null | undefined): boolean {
  if (quote == null) return true;
  return (
    typeof quote.text === 'string' &&
    quote.text.trim() !== '' &&
    quote.text.length <= QUOTE_LIMIT &&
    (quote.author === 'user' || quote.author === 'assistant')
  );
}

function sameQuote(a: MessageQuote | null | undefined, b: MessageQuote | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  return a.text === b.text && a.author === b.author;
}

function sameReferences(a: readonly ContextReference[] = [], b: readonly ContextReference[] = []): boolean {
  return a.length === b.length && a.every((entry, index) => JSON.stringify(entry) === JSON.stringify(b[index]));
}

function sameRequestContent(before: ConversationDraft, after: ConversationDraft): boolean {
  return (
    before.text.trim() === after.text.trim() &&
    sameQuote(before.quote, after.quote) &&
    sameReferences(before.references, after.references) &&
    before.model === after.model &&
    before.reasoningEffort === after.reasoningEffort &&
    before.files.map((file) => file.id).join('\n') === after.files.map((file) => file.id).join('\n') &&
    routingKey(before.routing) === routingKey(after.routing)
  );
}

/** The length an edit would give the text when that is over the stored limit, else null. */
export function overLongEdit(patch: DraftPatch): { length: number; limit: number } | null {
  return patch.text !== undefined && patch.text.length > STORED_TEXT_LIMIT ? { length: patch.text.length, limit: STORED_TEXT_LIMIT } : null;
}

// A stored draft whose text, quote or references pass the limits is dropped at the next load, with
// its attachments; so an edit never stores more than the load accepts: an over-long text is
// refused whole (cutting it would silently lose what was typed), as are an over-long quote and
// references beyond the eighth.
export function updateDraft(draft: ConversationDraft, patch: DraftPatch): ConversationDraft {
  if (overLongEdit(patch)) return draft;
  const next: ConversationDraft = { ...draft, ...patch };
  if ('model' in patch && patch.model !== draft.model && !('reasoningEffort' in patch)) next.reasoningEffort = null;
  if (!isStorableQuote(next.quote)) next.quote = draft.quote;
  if (next.references && next.references.length > MAX_REFERENCES) next.references = next.references.slice(0, MAX_REFERENCES);
  if (sameRequestContent(draft, next)) {
    next.requestID = draft.requestID;
    if (draft.requestSignature === undefined) delete next.requestSignature;
    else next.requestSignature = draft.requestSignature;
    return next;
  }
  next.requestID = newRequestID();
  delete next.requestSignature;
  return next;
}

function sortedKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortedKeys);
  if (value !== null && typeof value === 'object') {
    const result: Record<string, unknown> = {};
    for (const key of Object.keys(value).sort()) result[key] = sortedKeys((value as Record<string, unknown>)[key]);
    return result;
  }
  return value;
}

export function canonicalJSON(value: unknown): string {
  return JSON.stringify(sortedKeys(value));
}

export function draftRequestText(draft: ConversationDraft): string {
  return composeMessageText(draft.text.trim(), draft.quote, draft.references);
}

// The signature names the request a draft last made. The same content gives the same signature and
// so the same requestID, which lets the service recognise a resend after a failed or unconfirmed try.
export function signDraft(
  draft: ConversationDraft,
  body: Record<string, unknown>,
): { draft: ConversationDraft; requestID: string; signature: string } {
  const signature = canonicalJSON({ text: draftRequestText(draft), routing: routingKey(draft.routing), options: body });
  const requestID =
    draft.requestSignature !== undefined && draft.requestSignature !== signature ? newRequestID() : draft.requestID;
  return { draft: { ...draft, requestID, requestSignature: signature }, requestID, signature };
}

function signedOptions(draft: ConversationDraft): Record<string, unknown> | null {
  if (draft.requestSignature === undefined) return null;
  try {
    const parsed = JSON.parse(draft.requestSignature) as { options?: Record<string, unknown> };
    return parsed.options && typeof parsed.options === 'object' ? parsed.options : {};
  } catch {
    return {};
  }
}

export function reasoningOption(
  draft: ConversationDraft,
  level: string | null,
): { reasoningEffort?: string | null } {
  if (level === null) {
    const options = signedOptions(draft);
    if (options && !('reasoningEffort' in options)) return {};
  }
  return { reasoningEffort: level };
}

export function signatureMarksLocalTaskMessage(draft: ConversationDraft): boolean {
  return signedOptions(draft)?.messageKind === 'local-task';
}

export type FreshDraftKind = 'workflow' | 'local';

export function resetDraftAfterSend(
  drafts: Record<string, ConversationDraft>,
  key: string,
  sentRequestID: string,
  kind: FreshDraftKind,
): Record<string, ConversationDraft> {
  const current = drafts[key];
  if (!current || current.requestID !== sentRequestID) return drafts;
  const fresh = kind === 'local' ? freshLocalDraft() : freshNewConversationDraft();
  if (current.model !== undefined) fresh.model = current.model;
  if (current.reasoningEffort !== undefined) fresh.reasoningEffort = current.reasoningEffort;
  return { ...drafts, [key]: fresh };
}

export interface DraftLength {
  limit: number;
  length: number;
  remaining: number;
  nearLimit: boolean;
  overLimit: boolean;
}

export function draftLength(
  draft: Pick<ConversationDraft, 'text' | 'quote' | 'references' | 'routing'>,
  conversationSelected: boolean,
): DraftLength {
  const legacyRouting = draft.routing.kind === 'automatic' || draft.routing.kind === 'node';
  const limit = !conversationSelected && legacyRouting ? NEW_AUTOMATIC_LIMIT : STORED_TEXT_LIMIT;
  const length = composeMessageText(draft.text, draft.quote, draft.references).length;
  const remaining = limit - length;
  return { limit, length, remaining, nearLimit: length >= limit * 0.9, overLimit: remaining < 0 };
}

export function pruneDrafts(
  drafts: Record<string, ConversationDraft>,
  liveKeys: ReadonlySet<string>,
): Record<string, ConversationDraft> {
  const stale = Object.keys(drafts).filter((key) => key !== NEW_DRAFT_KEY && !liveKeys.has(key));
  if (stale.length === 0) return drafts;
  const kept = { ...drafts };
  for (const key of stale) delete kept[key];
  return kept;
}

export interface ApplyRequest {
  text: string;
  mode: 'quote' | 'reuse';
  placement: 'append' | 'replace';
  quoteAuthor?: 'user' | 'assistant';
  expectedDraft: { text: string; requestID: string };
  replaceConfirmed?: boolean;
}

export type ApplyResult =
  | { ok: true; draft: ConversationDraft; length: number; limit: number }
  | { ok: false; reason: 'draft-changed' | 'empty-message' | 'confirmation-required' }
  | { ok: false; reason: 'too-long'; length: number; limit: number };

export function applyToDraft(draft: ConversationDraft, request: ApplyRequest, conversationSelected: boolean): ApplyResult {
  if (draft.text !== request.expectedDraft.text || draft.requestID !== request.expectedDraft.requestID) {
    return { ok: false, reason: 'draft-changed' };
  }
  if (request.text.trim() === '') return { ok: false, reason: 'empty-message' };
  let next: ConversationDraft;
  if (request.mode === 'quote') {
    const author = request.quoteAuthor ?? 'assistant';
    const text = author === 'user' ? parseMessageText(request.text).text : request.text;
    if (text.trim() === '') return { ok: false, reason: 'empty-message' };
    next = { ...draft, quote: { text, author } };
    if (text.length > QUOTE_LIMIT) {
      const state = draftLength(next, conversationSelected);
      return { ok: false, reason: 'too-long', length: state.length, limit: state.limit };
    }
  } else {
    const parsed = parseMessageText(request.text);
    const hasText = draft.text.trim() !== '';
    if (request.placement === 'replace' && hasText && !request.replaceConfirmed) {
      return { ok: false, reason: 'confirmation-required' };
    }
    const text = request.placement === 'append' && hasText ? `${draft.text}\n\n${parsed.text}` : parsed.text;
    next = { ...draft, text, quote: parsed.quote ?? draft.quote ?? null };
  }
  const state = draftLength(next, conversationSelected);
  if (state.overLimit || next.text.length > STORED_TEXT_LIMIT) {
    return { ok: false, reason: 'too-long', length: state.length, limit: state.limit };
  }
  next.requestID = newRequestID();
  delete next.requestSignature;
  return { ok: true, draft: next, length: state.length, limit: state.limit };
}

export const APPLY_FAILURE_TEXTS = {
  'too-long': '加入后共 {{length}} 字符，超过 {{limit}} 字符限制；原草稿已保留。',
  'draft-changed': '草稿已变化，请关闭后重新选择消息。',
  'confirmation-required': '当前已有草稿，请选择追加或替换正文。',
  'empty-message': '这条消息没有可复用的正文。',
} as const;

export type AddReferenceResult = { ok: true; draft: ConversationDraft } | { ok: false; notice: string };

export function addReference(draft: ConversationDraft, reference: ContextReference, text?: string): AddReferenceResult {
  const references = draft.references ?? [];
  if (references.some((entry) => entry.id === reference.id)) return { ok: false, notice: '该引用已在输入框中。' };
  if (references.length >= MAX_REFERENCES) return { ok: false, notice: '最多同时关联 8 项上下文引用。' };
  const patch: DraftPatch = { references: [...references, reference] };
  if (text !== undefined) patch.text = text;
  return { ok: true, draft: updateDraft(draft, patch) };
}
