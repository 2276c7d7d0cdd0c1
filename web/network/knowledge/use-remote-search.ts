// A Brain's shared catalogue, searched on the service. Searches wait 200 ms after the last change
// and are numbered, so a slow answer to an older question never replaces a newer one.
import { useCallback, useEffect, useRef, useState } from 'react';

import type { KnowledgeKind, KnowledgeSearchResult } from '../../records/knowledge';
import { knowledgeFailureText, REMOTE_SEARCH_LIMIT_MS, searchKnowledge, type KnowledgeSearchQuery } from './knowledge-requests';
import { useClock } from '../../shell/clock';

export const REMOTE_SEARCH_DEBOUNCE_MS = 200;
export const EMPTY_SEARCH_RESULT: KnowledgeSearchResult = Object.freeze({ entries: [], unavailable: [], next: null }) as KnowledgeSearchResult;

export interface RemoteSearchInput {
  /** "local" or a Brain id. */
  source: string;
  active: boolean;
  kind: KnowledgeKind | undefined;
  text: string;
  category: string;
  refreshCounter: number;
  setError: (text: string) => void;
}

export interface RemoteSearch {
  result: KnowledgeSearchResult;
  searching: boolean;
  failed: boolean;
  query: KnowledgeSearchQuery | null;
  /** Appends a further page (the caller runs it through the operation runner). */
  loadMore: () => Promise<void>;
}

export function useRemoteSearch({ source, active, kind, text, category, refreshCounter, setError }: RemoteSearchInput): RemoteSearch {
  const clock = useClock();
  const [result, setResult] = useState<KnowledgeSearchResult>(EMPTY_SEARCH_RESULT);
  const [searching, setSearching] = useState(false);
  const [failed, setFailed] = useState(false);
  const [query, setQuery] = useState<KnowledgeSearchQuery | null>(null);
  const number = useRef(0);
  const setErrorRef = useRef(setError);
  setErrorRef.current = setError;

  useEffect(() => {
    const mine = ++number.current;
    setResult(EMPTY_SEARCH_RESULT);
    setSearching(false);
    setFailed(false);
    setQuery(null);
    if (source === 'local' || !active) return;
    setSearching(true);
    setErrorRef.current('');
    const next: KnowledgeSearchQuery = { brainID: source, ...(kind ? { kind } : {}), text, category };
    const controller = new AbortController();
    const timer = clock.setTimeout(() => {
      searchKnowledge(next, { timeoutMilliseconds: REMOTE_SEARCH_LIMIT_MS, signal: controller.signal }).then(
        (reply) => {
          if (mine !== number.current) return;
          setResult(reply);
          setQuery(next);
        },
        (failure: unknown) => {
          if (mine !== number.current) return;
          setErrorRef.current(knowledgeFailureText(failure));
          setFailed(true);
        },
      ).finally(() => {
        if (mine === number.current) setSearching(false);
      });
    }, REMOTE_SEARCH_DEBOUNCE_MS);
    return () => {
      clock.clearTimeout(timer);
      controller.abort();
      // A change or leaving the view retires this search.
      if (number.current === mine) number.current += 1;
    };
  }, [source, active, kind, text, category, refreshCounter]);

  const loadMore = useCallback(async () => {
    if (!query || result.next === null) return;
    const mine = number.current;
    const reply = await searchKnowledge({ ...query, offset: result.next });
    if (mine !== number.current) return;
    setResult((current) => ({ entries: [...current.entries, ...reply.entries], unavailable: reply.unavailable, next: reply.next }));
  }, [query, result.next]);

  return { result, searching, failed, query, loadMore };
}
