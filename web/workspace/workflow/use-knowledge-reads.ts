// The knowledge reads of a conversation's local executions, fetched per task, all at once.
import { useCallback, useMemo, useState } from 'react';

import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { useLatestAnswer } from '../../shell/use-latest-answer';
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
  const [counter, setCounter] = useState(0);
  const active = enabled && ids.length > 0;
  // The reads belong to the tasks asked about: another conversation's tasks never show them.
  const answer = useLatestAnswer<KnowledgeUsage[]>(
    active ? JSON.stringify([ids, revision, counter]) : null,
    (signal) =>
      Promise.all(ids.map((id) => apiRequest<KnowledgeUsage>(apiPath`/tasks/${id}/context/knowledge`, undefined, { timeoutMilliseconds: KNOWLEDGE_READ_TIMEOUT_MS, signal }))),
    JSON.stringify(ids),
  );
  const refresh = useCallback(() => setCounter((count) => count + 1), []);
  // The reads shown stay those last read for the same tasks while a refresh runs, and after it failed.
  const replies = answer.value;
  const entries = useMemo(() => (replies ? replies.flatMap((reply) => (Array.isArray(reply?.entries) ? reply.entries : [])) : noEntries), [replies]);
  if (!active) return { entries: noEntries, hasMore: false, loading: false, error: false, refresh };
  return {
    entries,
    hasMore: (replies ?? []).some((reply) => reply?.nextOffset !== null && reply?.nextOffset !== undefined),
    loading: !answer.answered,
    error: answer.failed,
    refresh,
  };
}
