// The conversation list, rebuilt only when one of its inputs changes, and with every item that did
// not change kept as the same object, so rows memoised on their item skip rendering when another
// conversation streams or the snapshot reloads unchanged. A change to a few local tasks only (a
// streamed reply) updates their conversations in place of a rebuild.
import { useMemo, useRef } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import { structuralMerge } from '../../shell/live/structural-merge';
import { type ConversationItem, buildConversationItems } from './conversation-items';
import { updateConversationItems } from './conversation-items-update';

export function useConversationItems(data: Bootstrap): ConversationItem[] {
  const previous = useRef<{ items: ConversationItem[]; data: Bootstrap | null }>({ items: [], data: null });
  const localNodeID = data.network.local?.id;
  const { tasks, workflows, conversationPreferences } = data;
  const { remoteTasks, brainTasks } = data.network;
  return useMemo(() => {
    const last = previous.current;
    const items = (last.data && updateConversationItems(last.items, last.data, data)) ?? structuralMerge(last.items, buildConversationItems(data));
    previous.current = { items, data };
    return items;
    // Only these inputs shape the list; the rest of the snapshot may change without a rebuild.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tasks, workflows, localNodeID, remoteTasks, brainTasks, conversationPreferences]);
}
