// The drafts store of one workspace: seeded from the snapshot, kept for the conversations that
// still exist (in the list or in the recycle bin), and mirrored to the service while connected.
import { useMemo } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { ConversationItem } from '../records/conversation-items';
import { type DraftStoreHandle, useDraftStore } from './use-draft-store';

export function useConversationDrafts(data: Bootstrap, items: readonly ConversationItem[], scopeKey: string, connected: boolean): DraftStoreHandle {
  const liveKeys = useMemo(() => {
    const keys = new Set(items.map((item) => item.key));
    for (const entry of data.conversationTrash ?? []) {
      const key = (entry as { key?: unknown }).key;
      if (typeof key === 'string') keys.add(key);
    }
    return keys;
  }, [items, data.conversationTrash]);
  return useDraftStore({
    scopeKey,
    serviceCopy: data.conversationDrafts,
    seed: {
      policyProjectID: data.executionPolicy.projectID ?? null,
      projectIDs: data.projects.map((project) => String((project as { id?: unknown }).id ?? '')).filter(Boolean),
      defaultModel: data.defaultModel,
    },
    liveKeys,
    connected,
  });
}
