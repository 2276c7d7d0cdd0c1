// The draft that the reuse actions of a message write into: the composer's shown draft, handed to
// the transcript by the chat area so that every message view can quote and re-edit.
import { createContext, useContext } from 'react';

import { type ApplyRequest, type ApplyResult, applyToDraft } from '../drafts/draft-edits';
import type { ConversationDraft } from '../drafts/draft-model';

/** Read when an action runs, so typing in the composer does not redraw every message. */
export interface ReuseDraft {
  read: () => { draft: ConversationDraft; existingConversation: boolean };
}

export const ReuseDraftContext = createContext<ReuseDraft | null>(null);

export function useReuseDraft(): ReuseDraft | null {
  return useContext(ReuseDraftContext);
}

export interface ReuseChoice {
  text: string;
  mode: 'quote' | 'reuse';
  placement: 'append' | 'replace';
  /** The message is the user's own (so it may be re-edited). */
  fromUser: boolean;
  replaceConfirmed?: boolean;
}

export function reuseRequest(choice: ReuseChoice, draft: ConversationDraft): ApplyRequest {
  return {
    text: choice.text,
    mode: choice.mode,
    placement: choice.placement,
    quoteAuthor: choice.fromUser ? 'user' : 'assistant',
    expectedDraft: { text: draft.text, requestID: draft.requestID },
    ...(choice.replaceConfirmed ? { replaceConfirmed: true } : {}),
  };
}

/** The request tried on the draft without drawing a new request id. */
export function trialOf(choice: ReuseChoice, draft: ConversationDraft, existingConversation: boolean): ApplyResult {
  return applyToDraft(draft, reuseRequest(choice, draft), existingConversation);
}

/** What re-editing does: apply at once into an empty draft, else ask how. */
export function reEditRoute(draft: ConversationDraft): 'apply' | 'dialog' {
  return draft.text.trim() === '' ? 'apply' : 'dialog';
}
