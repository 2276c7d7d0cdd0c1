// The find bar's state: its query, the matches of the selected conversation and the active one.
import { useCallback, useEffect, useRef, useState } from 'react';

import type { Task } from '../../records/task';
import { useLiveTaskSelection } from '../../shell/live/use-live-messages';
import type { ConversationItem } from '../records/conversation-items';
import { type SearchHit, searchHits } from '../search/search-hits';
import { searchSegments } from '../search/search-segments';
import type { ActiveSearchMatch } from '../search/search-match';

const noMatches: readonly SearchHit[] = [];

// The conversation as the transcript shows it: a local task's reply streamed since the snapshot
// was loaded is searched too. One item per streamed version, so its segments are built once.
const streamedItems = new WeakMap<Task, ConversationItem>();
function withStreamedTask(item: ConversationItem, task: Task | undefined): ConversationItem {
  if (task === undefined || task === item.localTask) return item;
  let streamed = streamedItems.get(task);
  if (streamed?.key !== item.key) {
    streamed = { ...item, localTask: task };
    streamedItems.set(task, streamed);
  }
  return streamed;
}

// The bar counts and steps through the matched pieces by id: a piece that grows keeps its match.
const sameMatches = (a: readonly SearchHit[], b: readonly SearchHit[]) => a.length === b.length && a.every((hit, index) => hit.id === b[index]!.id);

export function useFindBar(open: boolean, selected: ConversationItem | undefined) {
  const [query, setQuery] = useState('');
  const [active, setActive] = useState<{ id: string; revision: number } | null>(null);
  // Only an open bar with a query follows the streamed reply, and it renders its caller only when
  // the matches change, not at every delta.
  const followed = open && query !== '' ? selected?.localTask : undefined;
  const lastRead = useRef<{ item: ConversationItem | undefined; query: string; matches: readonly SearchHit[] } | null>(null);
  const matches = useLiveTaskSelection(
    followed,
    (task) => {
      if (!open || !selected) return noMatches;
      const item = withStreamedTask(selected, task);
      const known = lastRead.current;
      if (known?.item === item && known.query === query) return known.matches;
      const found = searchHits([{ key: item.key, segments: searchSegments(item) }], query).get(item.key) ?? noMatches;
      lastRead.current = { item, query, matches: found };
      return found;
    },
    sameMatches,
  );
  // Closing the bar or changing the conversation forgets the query and the active match.
  useEffect(() => {
    if (open) return;
    setQuery('');
    setActive(null);
  }, [open, selected?.key]);
  const select = useCallback((match: SearchHit) => setActive((current) => ({ id: match.id, revision: (current?.revision ?? 0) + 1 })), []);
  // Until the user steps to another match, the first one is the active one: marked and in view
  // as soon as the query finds it, as a page's own find does.
  const chosen = open && active && matches.some((match) => match.id === active.id) ? active : null;
  const first = open && matches[0] ? { id: matches[0].id, revision: 0 } : null;
  const shown = chosen ?? first;
  const searchMatch: ActiveSearchMatch | null = shown ? { ...shown, query } : null;
  return {
    query,
    setQuery: (next: string) => {
      setQuery(next);
      setActive(null);
    },
    matches,
    activeID: shown?.id ?? null,
    select,
    searchMatch,
  };
}
