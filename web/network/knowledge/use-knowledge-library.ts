// The library view's state: the catalogue, the chosen source, tab and filters, and everything
// derived from them. Dialog state lives with the dialogs (use-library-dialogs.ts).
import { useCallback, useEffect, useMemo, useState } from 'react';

import type { KnowledgeCatalog } from '../../records/knowledge';
import { t } from '../../shell/messages';
import { useLanguage } from '../../shell/use-language';
import { knowledgeFailureText, loadKnowledgeCatalog, organizeKnowledge, refreshKnowledge } from './knowledge-requests';
import {
  categoryTree,
  effectiveFilter,
  filterKnowledgeEntries,
  knowledgeCounts,
  visibleCategoryRows,
  type KnowledgeFilter,
  type LibraryEntry,
  type LocalLibraryEntry,
} from './library-model';
import { useOperationRunner } from './use-operation-runner';
import { useRemoteSearch } from './use-remote-search';

export type LibraryTab = 'catalog' | 'rules';

const EMPTY_CATALOG: KnowledgeCatalog = { entries: [], brains: [], organization: null };

export function useKnowledgeLibrary() {
  const runner = useOperationRunner();
  const { run, setError, setNotice, isMounted } = runner;
  const language = useLanguage();
  const [catalog, setCatalog] = useState<KnowledgeCatalog>(EMPTY_CATALOG);
  const [loaded, setLoaded] = useState(false);
  const [initialLoading, setInitialLoading] = useState(true);
  const [loadFailed, setLoadFailed] = useState(false);
  const [tab, setTab] = useState<LibraryTab>('catalog');
  const [source, setSourceState] = useState('local');
  const [filter, setFilterState] = useState<KnowledgeFilter>('all');
  const [brainFilter, setBrainFilter] = useState('');
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('');
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [refreshCounter, setRefreshCounter] = useState(0);

  const localSource = source === 'local';
  const filterInUse = effectiveFilter(filter, localSource);
  const remoteKind = filterInUse === 'skill' || filterInUse === 'memory' ? filterInUse : undefined;

  const remote = useRemoteSearch({
    source,
    active: tab === 'catalog',
    kind: remoteKind,
    text: query,
    category,
    refreshCounter,
    setError,
  });

  /** Throws on failure, so the runner shows it; the first load reports its own. */
  const reload = useCallback(async () => {
    const next = await loadKnowledgeCatalog();
    if (!isMounted()) return;
    setCatalog(next);
    setLoaded(true);
    setLoadFailed(false);
  }, [isMounted]);

  useEffect(() => {
    let current = true;
    loadKnowledgeCatalog().then(
      (next) => {
        if (!current) return;
        setCatalog(next);
        setLoaded(true);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(knowledgeFailureText(failure));
        setLoadFailed(true);
      },
    ).finally(() => {
      if (current) setInitialLoading(false);
    });
    return () => {
      current = false;
    };
  }, [setError]);

  const localEntries = useMemo<LocalLibraryEntry[]>(
    () => catalog.entries.map((entry) => ({ ...entry, brainID: null, nodeName: t('本机') })),
    // The node name follows the interface language.
    [catalog.entries, language],
  );
  const counts = useMemo(() => knowledgeCounts(catalog.entries), [catalog.entries]);

  const sharedWith = filterInUse === 'shared' ? brainFilter : '';
  const outlineEntries: LibraryEntry[] = useMemo(
    () =>
      localSource
        ? filterKnowledgeEntries(localEntries, { filter: filterInUse, brainFilter: sharedWith, category: '', query: '', localScope: true })
        : remote.result.entries,
    [localSource, localEntries, filterInUse, sharedWith, remote.result.entries],
  );
  const listedEntries: LibraryEntry[] = useMemo(
    () =>
      localSource
        ? filterKnowledgeEntries(localEntries, { filter: filterInUse, brainFilter: sharedWith, category, query, localScope: true })
        : remote.result.entries,
    [localSource, localEntries, filterInUse, sharedWith, category, query, remote.result.entries],
  );
  const tree = useMemo(() => categoryTree(outlineEntries), [outlineEntries]);
  const rows = useMemo(() => visibleCategoryRows(tree, collapsed), [tree, collapsed]);

  const filtersActive =
    query !== '' ||
    category !== '' ||
    (localSource ? filterInUse !== 'all' || brainFilter !== '' : filterInUse !== 'all');

  const bulkShareSet = useMemo(() => {
    if (!localSource || category === '') return [];
    const listed = new Set(listedEntries.map((entry) => entry.id));
    return catalog.entries.filter((entry) => listed.has(entry.id));
  }, [localSource, category, listedEntries, catalog.entries]);

  const setSource = (next: string) => {
    setSourceState(next);
    setCategory('');
    setBrainFilter('');
    if (next !== 'local') setFilterState((current) => effectiveFilter(current, false));
  };
  const setFilter = (next: KnowledgeFilter) => {
    setFilterState(next);
    if (next !== 'shared') setBrainFilter('');
  };
  const clearFilters = () => {
    setQuery('');
    setCategory('');
    setFilterState('all');
    setBrainFilter('');
  };
  const toggleCollapsed = (path: string) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });

  const refresh = () =>
    run(async () => {
      await refreshKnowledge();
      await reload();
      setRefreshCounter((value) => value + 1);
      setNotice('refreshed');
    });
  const organize = () =>
    run(async () => {
      await organizeKnowledge();
      await reload();
      setNotice('organized');
    });
  const loadMore = () => run(remote.loadMore);

  return {
    runner,
    catalog,
    loaded,
    initialLoading,
    loadFailed,
    tab,
    setTab,
    source,
    localSource,
    setSource,
    filter: filterInUse,
    setFilter,
    brainFilter,
    setBrainFilter,
    query,
    setQuery,
    category,
    setCategory,
    counts,
    outlineEntries,
    listedEntries,
    rows,
    toggleCollapsed,
    filtersActive,
    clearFilters,
    bulkShareSet,
    remote,
    reload,
    refresh,
    organize,
    loadMore,
  };
}

export type KnowledgeLibraryState = ReturnType<typeof useKnowledgeLibrary>;
