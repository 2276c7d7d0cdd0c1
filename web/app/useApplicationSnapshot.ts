// The application root's snapshot: the serialised loader, desktop re-sign-in on 401, and the live
// event stream while a person is signed in.

import { startTransition, useEffect, useRef, useState } from 'react';

import { ApiError, apiReadIfChanged, apiRequest } from '../shell/api';
import { isDesktop, signInDesktop } from '../shell/bridge';
import { takeEarlySnapshot, type SnapshotRead } from '../shell/early-snapshot';
import { openLiveEvents, type LiveEventOptions } from '../shell/live/event-stream';
import { createLiveMessages, type LiveMessages } from '../shell/live/live-messages';
import { ReaderUnavailable, unchangedRead } from '../shell/live/snapshot-reader';
import { useSnapshotReader } from '../shell/live/use-snapshot-reader';
import { createRefreshCoalescer, type Refresh, type RefreshMode } from '../shell/live/refresh-coalescer';
import { applyLoadedNetwork, applyLoadedSnapshot, premergeLoadedTasks, yieldToPage } from '../shell/live/snapshot';
import type { NetworkSnapshot } from '../records/network';
import type { Bootstrap } from '../records/bootstrap';

/**
 * The live event stream as the page knows it: not yet answered since the first snapshot
 * ("opening"), open, or lost and being reopened.
 */
export type LiveLink = 'opening' | 'open' | 'lost';

export interface ApplicationSnapshot {
  data: Bootstrap | null;
  loading: boolean;
  error: string;
  link: LiveLink;
  /** The service refused the session (a browser without a valid sign-in). */
  signedOut: boolean;
  /** Reloads; rejects, after recording the failure in `error`, when the load failed. */
  refresh: Refresh;
  /** The streamed messages the snapshot does not hold yet; the views that show them subscribe. */
  live: LiveMessages;
}

type ReaderRead = { changed: false } | { changed: true; value: Bootstrap };

/** How a loaded snapshot's state updates are drawn: at once, or as a transition. */
type Draw = (update: () => void) => void;

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export function useApplicationSnapshot(liveOptions?: LiveEventOptions): ApplicationSnapshot {
  const [data, setData] = useState<Bootstrap | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [link, setLink] = useState<LiveLink>('opening');
  const [signedOut, setSignedOut] = useState(false);
  // Raised after a silent desktop re-sign-in: the event stream of the expired session may have
  // been refused, so it is opened again for the new one.
  const [session, setSession] = useState(0);
  // The snapshot on screen, for a reload to merge its tasks against in slices.
  const shown = useRef<Bootstrap | null>(null);
  shown.current = data;

  // Reads the snapshot off the page's thread where a worker can run; created before the first load.
  const reader = useSnapshotReader();
  // Deltas go here, not into the snapshot: a delta draws the message that grew, not the workspace.
  const [live] = useState(createLiveMessages);

  const [refresh] = useState<Refresh>(() => {
    // The last snapshot taken in: its text where the page read it, or whether the reader holds
    // it. An unchanged reload is neither parsed nor merged.
    let lastSnapshotText: string | null = null;
    let readerHoldsLast = false;
    const readSnapshot = async (): Promise<{ loaded: SnapshotRead<Bootstrap> | ReaderRead; held: boolean }> => {
      const read = reader.current;
      if (read) {
        // The worker fetches and parses the reply itself: its megabytes never reach this thread.
        try {
          const value = await read.fetchRead('/bootstrap', readerHoldsLast);
          return { loaded: value === unchangedRead ? { changed: false } : { changed: true, value: value as Bootstrap }, held: true };
        } catch (failure) {
          if (!(failure instanceof ReaderUnavailable)) throw failure;
        }
      }
      return { loaded: await apiReadIfChanged<Bootstrap>('/bootstrap', lastSnapshotText), held: false };
    };
    const loadSnapshot = async (draw: Draw, early?: Promise<SnapshotRead<Bootstrap>>) => {
      const read = reader.current;
      const { loaded, held } = early ? { loaded: await early, held: false } : await readSnapshot();
      if (!loaded.changed) return;
      // The early snapshot was parsed here; the reader keeps it to compare the next one with.
      if (early && 'text' in loaded) read?.adopt(loaded.text, loaded.value);
      lastSnapshotText = 'text' in loaded ? loaded.text : null;
      readerHoldsLast = held || (Boolean(early) && read !== null);
      const premerged = await premergeLoadedTasks(shown.current, loaded.value, yieldToPage);
      draw(() => setData((current) => applyLoadedSnapshot(current, premerged, live)));
    };
    const signOut = (text: string) => {
      lastSnapshotText = null;
      readerHoldsLast = false;
      setData(null);
      setError(text);
    };
    const load = async (mode: RefreshMode) => {
      // A snapshot that replaces the workspace on screen is drawn as a transition: the page's
      // reaction to thousands of conversations is rendered in slices that give way to typing,
      // never as one long task. The first one replaces only the loading screen, where nothing
      // waits for input: drawn in one go, the rows come sooner than in slices.
      const draw: Draw = shown.current === null ? (update) => update() : startTransition;
      try {
        if (mode === 'network') {
          const network = await apiRequest<NetworkSnapshot>('/network');
          setData((current) => applyLoadedNetwork(current, network));
        } else {
          await loadSnapshot(draw, takeEarlySnapshot<Bootstrap>());
        }
        setError('');
        setSignedOut(false);
      } catch (failure) {
        if (!(failure instanceof ApiError && failure.status === 401)) {
          // Not a refusal of the session: whoever is signed in stays signed in.
          setSignedOut(false);
          setError(failureText(failure));
          throw failure;
        }
        if (!isDesktop) {
          signOut('');
          setSignedOut(true);
          throw failure;
        }
        try {
          await signInDesktop();
          await loadSnapshot(draw);
          setError('');
          setSession((count) => count + 1);
        } catch (again) {
          signOut(failureText(again));
          throw again;
        }
      } finally {
        // Drawn with the snapshot: the first snapshot and the end of loading are drawn together,
        // never a frame without a snapshot (the sign-in screen) between them.
        draw(() => setLoading(false));
      }
    };
    return createRefreshCoalescer(load);
  });

  useEffect(() => {
    // The failure is shown through `error`.
    refresh().catch(() => undefined);
  }, [refresh]);

  // What the snapshot on screen holds as new as the stream gave it is no longer kept beside it.
  useEffect(() => {
    if (data) live.release(data.tasks);
  }, [data, live]);

  const userID = data?.user.id;
  useEffect(() => {
    if (!userID) return;
    const stream = openLiveEvents(
      {
        refresh: (mode) => {
          refresh(mode).catch(() => {});
        },
        setConnected: (open) => setLink(open ? 'open' : 'lost'),
        taskStream: (events) => live.apply(events),
      },
      liveOptions,
    );
    return () => stream.close();
    // The options are fixed for the life of the root.
  }, [userID, session, refresh, live]);

  return { data, loading, error, link, signedOut, refresh, live };
}
