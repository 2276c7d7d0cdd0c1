// A text that a menu choice writes into the draft is checked against the draft's limit first: over
// it, the draft stays as it was and the user is told the resulting length.
import { draftLength } from '../drafts/draft-edits';
import type { ConversationDraft } from '../drafts/draft-model';

export function insertionRefusal(
  draft: Pick<ConversationDraft, 'text' | 'quote' | 'references' | 'routing'>,
  text: string,
  conversationSelected: boolean,
): { length: number; limit: number } | null {
  const state = draftLength({ ...draft, text }, conversationSelected);
  return state.overLimit ? { length: state.length, limit: state.limit } : null;
}
