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

/** One task's reply, with the task it answers for. */
type TaskReads = readonly [taskID: string, reply: KnowledgeUsage];

const noEntries: KnowledgeReadEntry[] = [];
// Every read answers for the tasks it names: the last replies are kept across a change of the
// tasks and a failed read, and only those of the tasks asked about now are shown.
const EVERY_TASK = 'tasks';

export function useKnowledgeReads(taskIDs: readonly string[], revision: string, enabled = true): KnowledgeReads {
  const ids = knowledgeTaskIDs(taskIDs);
  const [counter, setCounter] = useState(0);
  const active = enabled && ids.length > 0;
  const answer = useLatestAnswer<TaskReads[]>(
    active ? JSON.stringify([ids, revision, counter]) : null,
    (signal) =>
      Promise.all(
        ids.map(async (id): Promise<TaskReads> => [
          id,
          await apiRequest<KnowledgeUsage>(apiPath`/tasks/${id}/context/knowledge`, undefined, { timeoutMilliseconds: KNOWLEDGE_READ_TIMEOUT_MS, signal }),
        ]),
      ),
    EVERY_TASK,
  );
  const refresh = useCallback(() => setCounter((count) => count + 1), []);
  // A task joining the conversation keeps the cards of the others on screen while it is read; the
  // tasks of another conversation are none of these, so nothing of this one shows there.
  const asked = JSON.stringify(ids);
  const replies = useMemo(() => {
    const wanted = new Set<string>(JSON.parse(asked));
    return (answer.value ?? []).filter(([id]) => wanted.has(id)).map(([, reply]) => reply);
  }, [answer.value, asked]);
  const entries = useMemo(() => (replies.length > 0 ? replies.flatMap((reply) => (Array.isArray(reply?.entries) ? reply.entries : [])) : noEntries), [replies]);
  if (!active) return { entries: noEntries, hasMore: false, loading: false, error: false, refresh };
  return {
    entries,
    hasMore: replies.some((reply) => reply?.nextOffset !== null && reply?.nextOffset !== undefined),
    loading: !answer.answered,
    error: answer.failed,
    refresh,
  };
}
