// Two tabs (or windows) of one user share one stored copy of the drafts. Each tab writes only the
// keys it changed since it last read that copy, and takes every other key from it, so typing in
// one tab never overwrites what was typed in the other.
import { hasOwnKey } from '../../shell/own-key';
import type { ConversationDraft } from './draft-model';

export type Drafts = Record<string, ConversationDraft>;

/** The keys whose draft differs between two stores: changed, added or removed. */
export function changedDraftKeys(before: Drafts, after: Drafts): string[] {
  // Runs on every keystroke against every stored draft, so it builds no key lists of its own.
  const changed: string[] = [];
  for (const key of Object.keys(after)) if (!hasOwnKey(before, key) || before[key] !== after[key]) changed.push(key);
  for (const key of Object.keys(before)) if (!hasOwnKey(after, key)) changed.push(key);
  return changed;
}

/**
 * The other copy with this tab's changed keys laid over it: a changed key takes this tab's draft,
 * or is removed when this tab removed it (sent and reset, or pruned). Returns `own` itself when
 * the result holds the same drafts, so a caller comparing by identity skips work.
 */
export function mergeChangedKeys(other: Drafts, own: Drafts, changed: ReadonlySet<string>): Drafts {
  const merged: Drafts = {};
  for (const [key, draft] of Object.entries(other)) if (!changed.has(key)) merged[key] = draft;
  for (const key of changed) {
    const draft = own[key];
    if (draft !== undefined) merged[key] = draft;
  }
  const ownKeys = Object.keys(own);
  const same = ownKeys.length === Object.keys(merged).length && ownKeys.every((key) => sameDraft(own[key]!, merged[key]));
  return same ? own : merged;
}

function sameDraft(a: ConversationDraft, b: ConversationDraft | undefined): boolean {
  return b !== undefined && (a === b || JSON.stringify(a) === JSON.stringify(b));
}
