// The knowledge reads of a conversation's local executions, fetched per task, all at once.
import { useCallback, useEffect, useState } from 'react';

import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { type KnowledgeReadEntry, knowledgeTaskIDs, type KnowledgeUsage } from './knowledge-reads';

export const KNOWLEDGE_READ_TIMEOUT_MS = 15_000;

export interface KnowledgeReads {
  entries: KnowledgeReadEntry[];
  hasMore: boolean;
  loading: boolean;
  error: boolean;
  refresh: () => void;
}

const noEntries: KnowledgeReadEntry[] = [];

export function useKnowledgeReads(taskIDs: readonly string[], revision: string, enabled = true): KnowledgeReads {
  const ids = knowledgeTaskIDs(taskIDs);
  const idsKey = ids.join(',');
  const [counter, setCounter] = useState(0);
  const [state, setState] = useState({ entries: noEntries, hasMore: false, loading: false, error: false });
  const active = enabled && ids.length > 0;

  useEffect(() => {
    if (!active) return undefined;
    const controller = new AbortController();
    setState((current) => ({ ...current, loading: true, error: false }));
    Promise.all(
      idsKey.split(',').map((id) =>
        apiRequest<KnowledgeUsage>(apiPath`/tasks/${id}/context/knowledge`, undefined, { timeoutMilliseconds: KNOWLEDGE_READ_TIMEOUT_MS, signal: controller.signal }),
      ),
    ).then(
      (replies) => {
        if (controller.signal.aborted) return;
        setState({
          entries: replies.flatMap((reply) => (Array.isArray(reply?.entries) ? reply.entries : [])),
          hasMore: replies.some((reply) => reply?.nextOffset !== null && reply?.nextOffset !== undefined),
          loading: false,
          error: false,
        });
      },
      () => {
        if (controller.signal.aborted) return;
        setState((current) => ({ ...current, loading: false, error: true }));
      },
    );
    return () => controller.abort();
  }, [active, idsKey, revision, counter]);

  const refresh = useCallback(() => setCounter((count) => count + 1), []);
  if (!active) return { entries: noEntries, hasMore: false, loading: false, error: false, refresh };
  return { ...state, refresh };
}
