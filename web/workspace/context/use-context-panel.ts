// The context panel's data and its one-at-a-time actions: every action runs while nothing else
// does, then reloads everything unless told not to; a failure shows the service's message and
// leaves the loaded data as it was.
import { useCallback, useEffect, useRef, useState } from 'react';

import { apiRequest } from '../../shell/api';
import type { Task } from '../../records/task';
import type { ConversationItem } from '../records/conversation-items';
import type { ContextData } from './context-records';
import { type ContextRequests, RequestIDs, createContextRequests } from './context-requests';

export function failureText(failure: unknown): string {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === 'string' && failure) return failure;
  return '请求失败';
}

export interface ContextPanelState {
  data: ContextData | null;
  error: string;
  loading: boolean;
  requests: ContextRequests;
  /** Runs an action unless one is running; reloads afterwards unless `reload` is false. */
  run: (action: () => Promise<unknown>, reload?: boolean) => Promise<boolean>;
  /** Replaces part of the loaded data (a page appended without a reload). */
  update: (change: (data: ContextData) => ContextData) => void;
}

export function useContextPanelData(item: ConversationItem, tasks: readonly Task[], owner: boolean, onLoaded: () => void): ContextPanelState {
  const [requests] = useState(() => createContextRequests(apiRequest, new RequestIDs()));
  const [data, setData] = useState<ContextData | null>(null);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(true);
  const busy = useRef(false);
  const mounted = useRef(true);
  const latest = useRef({ item, tasks, owner, onLoaded });
  latest.current = { item, tasks, owner, onLoaded };

  const load = useCallback(async () => {
    const { item: current, tasks: currentTasks, owner: isOwner } = latest.current;
    const loaded = await requests.load(current, currentTasks, isOwner);
    if (!mounted.current || latest.current.item.key !== current.key) return;
    setData(loaded);
    latest.current.onLoaded();
  }, [requests]);

  const run = useCallback(
    async (action: () => Promise<unknown>, reload = true) => {
      if (busy.current) return false;
      busy.current = true;
      setLoading(true);
      setError('');
      try {
        await action();
        if (reload) await load();
        return true;
      } catch (failure) {
        if (mounted.current) setError(failureText(failure));
        return false;
      } finally {
        busy.current = false;
        if (mounted.current) setLoading(false);
      }
    },
    [load],
  );

  useEffect(() => {
    mounted.current = true;
    void run(async () => undefined);
    return () => {
      mounted.current = false;
    };
  }, [item.key, run]);

  const update = useCallback((change: (current: ContextData) => ContextData) => setData((current) => (current ? change(current) : current)), []);
  return { data, error, loading, requests, run, update };
}
