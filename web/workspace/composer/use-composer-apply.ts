// Text that other parts of the page put into the composer: quotes and reused messages from the
// transcript, templates, a quote from a file preview (the "tarnwey:file-quote" window event) or
// from a diff, and context references. Each is applied to the draft that is shown, and only while
// the user may write and no write is running.
import { useCallback, useEffect, useRef, useState } from 'react';

import { t } from '../../shell/messages';
import { APPLY_FAILURE_TEXTS, type ApplyRequest, addReference, applyToDraft } from '../drafts/draft-edits';
import { type ContextReference, type ConversationDraft, STORED_TEXT_LIMIT } from '../drafts/draft-model';
import type { DraftStoreHandle } from '../drafts/use-draft-store';
import type { NoticeSetter } from '../requests/use-perform';

export const FILE_QUOTE_EVENT = 'tarnwey:file-quote';
export const QUOTE_OVER_LIMIT_TEXT = '内容超出当前上限，请缩短后再引用。';

export interface FileQuoteDetail {
  text: unknown;
  accepted?: boolean;
  onAccepted?: () => void;
}

export interface ComposerApplyInput {
  draftStore: Pick<DraftStoreHandle, 'readDraft' | 'storeDraft'>;
  draftKey: string;
  selectedKey: string | null;
  canWrite: boolean;
  busy: boolean;
  isLocked: () => boolean;
  currentSelection: () => string | null;
  focusComposer: () => void;
  showChat: () => void;
  /** Closes the project files browser, whose preview a quote came from. */
  closeProjectFiles: () => void;
  setNotice: NoticeSetter;
}

interface PendingQuote {
  text: string;
  /** From a file preview (else from a diff). */
  fromFile: boolean;
  expected: { text: string; requestID: string };
  onAccepted?: () => void;
  failure: string;
}

export function useComposerApply(input: ComposerApplyInput) {
  const latest = useRef(input);
  latest.current = input;
  const [pendingQuote, setPendingQuote] = useState<PendingQuote | null>(null);
  // Counts the texts put into the draft from outside the text box: the device and file menu,
  // opened on the text as it was, closes with each.
  const [applied, setApplied] = useState(0);

  const writable = () => latest.current.canWrite && !latest.current.isLocked();
  // A quote that landed is shown where it went: the conversation, over the browser it came from.
  const landed = (fromFile: boolean) => {
    if (fromFile) latest.current.closeProjectFiles();
    latest.current.showChat();
  };
  const expectedOf = (draft: ConversationDraft) => ({ text: draft.text, requestID: draft.requestID });

  /** Applies a request to the shown draft; false when refused or when the result is not ok. */
  const applyToComposer = useCallback((request: ApplyRequest): boolean => {
    const now = latest.current;
    if (!writable() || now.currentSelection() !== now.selectedKey) return false;
    const result = applyToDraft(now.draftStore.readDraft(now.draftKey), request, now.selectedKey !== null);
    if (!result.ok) return false;
    now.draftStore.storeDraft(now.draftKey, result.draft);
    setApplied((count) => count + 1);
    now.focusComposer();
    return true;
  }, []);

  // Both quote roads: ask first when a quote card is already there, else apply at once.
  const quote = useCallback((text: string, fromFile: boolean, onAccepted?: () => void): 'accepted' | 'asked' | 'refused' => {
    const now = latest.current;
    const draft = now.draftStore.readDraft(now.draftKey);
    if (draft.quote) {
      setPendingQuote({ text, expected: expectedOf(draft), fromFile, ...(onAccepted ? { onAccepted } : {}), failure: '' });
      return 'asked';
    }
    const ok = applyToComposer({ text, mode: 'quote', placement: 'append', quoteAuthor: 'user', expectedDraft: expectedOf(draft) });
    if (!ok) return 'refused';
    landed(fromFile);
    return 'accepted';
  }, [applyToComposer]);

  const quoteDiff = useCallback((text: string): void => {
    if (!writable() || text.trim() === '') return;
    if (quote(text, false) === 'refused') latest.current.setNotice(QUOTE_OVER_LIMIT_TEXT);
  }, [quote]);

  useEffect(() => {
    const onFileQuote = (event: Event) => {
      const detail = (event as CustomEvent<FileQuoteDetail>).detail;
      if (!detail || typeof detail.text !== 'string' || detail.text.trim() === '' || detail.text.length > STORED_TEXT_LIMIT) return;
      if (!writable()) return;
      detail.accepted = quote(detail.text, true, detail.onAccepted) === 'accepted';
    };
    window.addEventListener(FILE_QUOTE_EVENT, onFileQuote);
    return () => window.removeEventListener(FILE_QUOTE_EVENT, onFileQuote);
  }, [quote]);

  const pendingRef = useRef(pendingQuote);
  pendingRef.current = pendingQuote;
  const confirmQuoteReplacement = useCallback(() => {
    const pending = pendingRef.current;
    if (!pending) return;
    const now = latest.current;
    const request: ApplyRequest = { text: pending.text, mode: 'quote', placement: 'append', quoteAuthor: 'user', expectedDraft: pending.expected };
    const result =
      writable() && now.currentSelection() === now.selectedKey
        ? applyToDraft(now.draftStore.readDraft(now.draftKey), request, now.selectedKey !== null)
        : null;
    if (!result?.ok) {
      setPendingQuote({ ...pending, failure: t(APPLY_FAILURE_TEXTS['draft-changed']) });
      return;
    }
    setPendingQuote(null);
    now.draftStore.storeDraft(now.draftKey, result.draft);
    setApplied((count) => count + 1);
    landed(pending.fromFile);
    now.focusComposer();
    pending.onAccepted?.();
  }, []);
  const cancelQuoteReplacement = useCallback(() => setPendingQuote(null), []);

  /** Adds a context reference, with the text change of the mention that made it. */
  const addReferenceToDraft = useCallback((reference: ContextReference, text?: string): boolean => {
    const now = latest.current;
    const result = addReference(now.draftStore.readDraft(now.draftKey), reference, text);
    if (!result.ok) {
      now.setNotice(result.notice);
      return false;
    }
    now.draftStore.storeDraft(now.draftKey, result.draft);
    return true;
  }, []);

  return {
    applied,
    applyToComposer,
    quoteDiff,
    addReferenceToDraft,
    quoteReplacement: pendingQuote === null ? null : { failure: pendingQuote.failure, confirm: confirmQuoteReplacement, cancel: cancelQuoteReplacement },
  };
}
