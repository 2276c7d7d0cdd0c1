// The new conversation's routing as a subscription: the start page and the inspector follow the
// routing the device cards, the chip and the text set, without drawing again on every key.
import { useSyncExternalStore } from 'react';

import { type DraftRouting, NEW_DRAFT_KEY } from '../drafts/draft-model';
import type { DraftStoreHandle } from '../drafts/use-draft-store';

/** The new conversation's routing; re-renders its caller when the routing changes, not the text. */
export function useNewDraftRouting(store: Pick<DraftStoreHandle, 'subscribe' | 'readDraft'>): DraftRouting {
  return useSyncExternalStore(store.subscribe, () => store.readDraft(NEW_DRAFT_KEY).routing);
}
