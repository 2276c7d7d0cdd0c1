// The conversations (and "new") whose draft holds something, for the history list's marks and
// filter. It follows the drafts store without re-rendering its caller on each keystroke: only a
// draft that becomes empty or stops being empty changes the set. A keystroke replaces one draft
// object, so each draft's content is judged once per object, not once per keystroke for all.
import { useCallback, useMemo, useRef, useSyncExternalStore } from 'react';

import type { ConversationItem } from '../records/conversation-items';
import { type ConversationDraft, NEW_DRAFT_KEY, draftHasContent } from './draft-model';
import type { DraftStoreHandle } from './use-draft-store';

function sameKeys(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const key of a) if (!b.has(key)) return false;
  return true;
}

const contentOf = new WeakMap<ConversationDraft, boolean>();

function hasContent(draft: ConversationDraft): boolean {
  let known = contentOf.get(draft);
  if (known === undefined) {
    known = draftHasContent(draft);
    contentOf.set(draft, known);
  }
  return known;
}

export function useDraftKeys(store: Pick<DraftStoreHandle, 'subscribe' | 'readDrafts'>, items: readonly ConversationItem[]): ReadonlySet<string> {
  const itemKeys = useMemo(() => new Set(items.map((item) => item.key)), [items]);
  const last = useRef<ReadonlySet<string>>(new Set());
  const read = useCallback(() => {
    const keys = new Set<string>();
    for (const [key, draft] of Object.entries(store.readDrafts())) {
      if ((key === NEW_DRAFT_KEY || itemKeys.has(key)) && hasContent(draft)) keys.add(key);
    }
    if (!sameKeys(keys, last.current)) last.current = keys;
    return last.current;
  }, [store, itemKeys]);
  return useSyncExternalStore(store.subscribe, read);
}
