// The find bar's state: its query, the matches of the selected conversation and the active one.
import { useCallback, useEffect, useMemo, useState } from 'react';

import type { ConversationItem } from '../records/conversation-items';
import { type SearchHit, searchHits } from '../search/search-hits';
import { searchSegments } from '../search/search-segments';
import type { ActiveSearchMatch } from '../search/search-match';

export function useFindBar(open: boolean, selected: ConversationItem | undefined) {
  const [query, setQuery] = useState('');
  const [active, setActive] = useState<{ id: string; revision: number } | null>(null);
  const matches = useMemo(() => {
    if (!open || !selected) return [];
    return searchHits([{ key: selected.key, segments: searchSegments(selected) }], query).get(selected.key) ?? [];
  }, [open, selected, query]);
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
