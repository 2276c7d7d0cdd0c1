// The history's search and filters: the typed text and its deferred copy, the filters, the
// collapsed groups, and what follows from them. Search documents are built only while a query is
// active and only when the snapshot changes, never per keystroke.
import { useCallback, useDeferredValue, useMemo, useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import { useLanguage } from '../../shell/use-language';
import type { ConversationItem } from '../records/conversation-items';
import { directoryDisplayName } from '../records/conversation-directory';
import {
  type HistoryFilters,
  type HistorySearchState,
  HISTORY_QUERY_LIMIT,
  historySearchState,
  noHistoryFilters,
  visibleConversations,
} from '../search/history-search';
import { type SearchMatches, searchHits } from '../search/search-hits';
import { searchIndex } from '../search/search-segments';
import { cachedDirectory, type DirectoryGroup, groupByDirectory } from './history-groups';
import { useNamingNetwork } from '../records/naming-network';

export interface HistorySearchInput {
  items: ConversationItem[];
  data: Pick<Bootstrap, 'projects' | 'network' | 'directoryAliases'>;
  nodeName: (nodeID: string) => string;
  draftKeys: ReadonlySet<string>;
}

export interface HistorySearch {
  text: string;
  setText: (text: string) => void;
  state: HistorySearchState;
  filters: HistoryFilters;
  setFilters: (filters: HistoryFilters) => void;
  /** Empties the search and every filter. */
  clear: () => void;
  collapsed: ReadonlySet<string>;
  toggleGroup: (key: string) => void;
  /** Unfolds a group; a group already open stays as it is. */
  expandGroup: (key: string) => void;
  matches: SearchMatches | null;
  visible: ConversationItem[];
  groups: DirectoryGroup[];
}

export function useHistorySearch({ items, data, nodeName, draftKeys }: HistorySearchInput): HistorySearch {
  const [text, setRawText] = useState('');
  const [filters, setFilters] = useState<HistoryFilters>(noHistoryFilters);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const deferred = useDeferredValue(text.trim());
  const state = historySearchState(text, deferred);
  const active = state.query !== '';
  const aliases = data.directoryAliases as Readonly<Record<string, unknown>>;
  const { projects } = data;
  const network = useNamingNetwork(data.network);
  const language = useLanguage();

  const documents = useMemo(() => {
    if (!active) return null;
    const source = { projects, network };
    return searchIndex(items, (item) => {
      const directory = cachedDirectory(item, source);
      return {
        device: item.sourceNodeID === null ? '' : nodeName(item.sourceNodeID),
        directory: `${directory.label}\n${directoryDisplayName(directory, aliases)}`,
      };
    });
  }, [active, items, projects, network, aliases, nodeName, language]);
  const matches = useMemo(() => (documents ? searchHits(documents, state.query) : null), [documents, state.query]);

  const visible = useMemo(
    () => visibleConversations(items, filters, { query: state.query, matches }, (key) => draftKeys.has(key), nodeName),
    [items, filters, state.query, matches, draftKeys, nodeName],
  );
  const groups = useMemo(
    () => groupByDirectory(visible, { projects, network }, aliases),
    // The language is read through the directories' labels.
    [visible, projects, network, aliases, language],
  );

  const setText = useCallback((value: string) => setRawText(value.slice(0, HISTORY_QUERY_LIMIT)), []);
  const clear = useCallback(() => {
    setRawText('');
    setFilters(noHistoryFilters);
  }, []);
  const toggleGroup = useCallback(
    (key: string) =>
      setCollapsed((current) => {
        const next = new Set(current);
        if (!next.delete(key)) next.add(key);
        return next;
      }),
    [],
  );
  const expandGroup = useCallback(
    (key: string) =>
      setCollapsed((current) => {
        if (!current.has(key)) return current;
        const next = new Set(current);
        next.delete(key);
        return next;
      }),
    [],
  );

  return { text, setText, state, filters, setFilters, clear, collapsed, toggleGroup, expandGroup, matches, visible, groups };
}
