// The application root's snapshot: the serialised loader, desktop re-sign-in on 401, and the live
// event stream while a person is signed in.

import { useEffect, useState } from 'react';

import { ApiError, apiRequest } from '../shell/api';
import { isDesktop, signInDesktop } from '../shell/bridge';
import { openLiveEvents, type LiveEventOptions } from '../shell/live/event-stream';
import { createRefreshCoalescer, type Refresh, type RefreshMode } from '../shell/live/refresh-coalescer';
import { applyLoadedNetwork, applyLoadedSnapshot, applyTaskStream } from '../shell/live/snapshot';
import type { NetworkSnapshot } from '../records/network';
import type { Bootstrap } from '../records/bootstrap';

export interface ApplicationSnapshot {
  data: Bootstrap | null;
  loading: boolean;
  error: string;
  connected: boolean;
  refresh: Refresh;
}

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export function useApplicationSnapshot(liveOptions?: LiveEventOptions): ApplicationSnapshot {
  const [data, setData] = useState<Bootstrap | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [connected, setConnected] = useState(false);
  // Raised after a silent desktop re-sign-in: the event stream of the expired session may have
  // been refused, so it is opened again for the new one.
  const [session, setSession] = useState(0);

  const [refresh] = useState<Refresh>(() => {
    const loadSnapshot = async () => {
      const loaded = await apiRequest<Bootstrap>('/bootstrap');
      setData((current) => applyLoadedSnapshot(current, loaded));
    };
    const load = async (mode: RefreshMode) => {
      try {
        if (mode === 'network') {
          const network = await apiRequest<NetworkSnapshot>('/network');
          setData((current) => applyLoadedNetwork(current, network));
        } else {
          await loadSnapshot();
        }
        setError('');
      } catch (failure) {
        if (!(failure instanceof ApiError && failure.status === 401)) {
          setError(failureText(failure));
        } else if (!isDesktop) {
          setData(null);
        } else {
          try {
            await signInDesktop();
            await loadSnapshot();
            setError('');
            setSession((count) => count + 1);
          } catch (again) {
            setData(null);
            setError(failureText(again));
          }
        }
      } finally {
        setLoading(false);
      }
    };
    return createRefreshCoalescer(load);
  });

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const userID = data?.user.id;
  useEffect(() => {
    if (!userID) return;
    const stream = openLiveEvents(
      {
        refresh: (mode) => {
          refresh(mode).catch(() => {});
        },
        setConnected,
        taskStream: (event) => setData((current) => applyTaskStream(current, event)),
      },
      liveOptions,
    );
    return () => stream.close();
    // The options are fixed for the life of the root.
  }, [userID, session, refresh]);

  return { data, loading, error, connected, refresh };
}
