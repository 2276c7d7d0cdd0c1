// The page's copy of the native update snapshot: read one request at a time, applied in revision
// order, and the user's update actions, one at a time (cancel excepted, so that a running
// download can be stopped while its action waits).
import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';

import {
  cancelDesktopUpdate,
  checkDesktopUpdate,
  desktopUpdateSnapshot,
  downloadDesktopUpdate,
  installDesktopUpdate,
  isDesktop,
  skipDesktopUpdate,
} from '../shell/bridge';
import { withTimeLimit } from '../shell/time-limit';
import {
  CANCEL_FAILED_TEXT,
  hasNewRelease,
  isInstallPhase,
  isUpdateBusy,
  readUpdateSnapshot,
  UPDATE_FAILED_TEXT,
  type UpdateSnapshot,
} from './update-records';
import { initialUpdateViewState, updateViewReducer, type UpdateViewState } from './update-state';
import { useClock } from '../shell/clock';

export const IDLE_POLL_MS = 15_000;
export const BUSY_POLL_MS = 700;
// The snapshot command answers at once; one that never does must not stop the polling.
export const SNAPSHOT_READ_LIMIT_MS = 15_000;

// Errors of an earlier run that open the dialog on the first snapshot after the page loads.
const START_UP_ERRORS: readonly string[] = [
  'update_install_incomplete',
  'update_install_failed',
  'update_shutdown_failed',
  'update_backup_failed',
];

export interface UpdateController extends UpdateViewState {
  check: () => void;
  open: () => void;
  skip: () => void;
  close: () => void;
  downloadAndInstall: () => void;
  retryInstall: () => void;
  cancel: () => void;
}

type Action = () => Promise<unknown>;

export function useUpdateController(): UpdateController {
  const clock = useClock();
  const [state, dispatch] = useReducer(updateViewReducer, initialUpdateViewState);
  const stateRef = useRef(state);
  stateRef.current = state;
  const latest = useRef<UpdateSnapshot | null>(null);
  const awaitedRevision = useRef<number | null>(null);
  const announcedVersion = useRef<string | null>(null);
  const actionInFlight = useRef(false);
  const pendingRead = useRef<Promise<UpdateSnapshot> | null>(null);
  const acceptedAny = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const readSnapshot = useCallback((): Promise<UpdateSnapshot> => {
    pendingRead.current ??= withTimeLimit(desktopUpdateSnapshot(), SNAPSHOT_READ_LIMIT_MS)
      .then(readUpdateSnapshot)
      .finally(() => {
        pendingRead.current = null;
      });
    return pendingRead.current;
  }, []);

  const accept = useCallback((value: unknown) => {
    if (!mounted.current) return;
    const snapshot = readUpdateSnapshot(value);
    if (awaitedRevision.current !== null && snapshot.revision < awaitedRevision.current) return;
    if (latest.current && snapshot.revision < latest.current.revision) return;
    latest.current = snapshot;
    let open = false;
    if (awaitedRevision.current !== null && !isInstallPhase(snapshot.phase) && snapshot.error) {
      awaitedRevision.current = null;
      open = true;
    }
    if (!acceptedAny.current && snapshot.error && START_UP_ERRORS.includes(snapshot.error)) open = true;
    acceptedAny.current = true;
    if (actionInFlight.current && snapshot.error && snapshot.error !== 'update_cancelled') open = true;
    if (hasNewRelease(snapshot) && snapshot.release.version !== announcedVersion.current) {
      announcedVersion.current = snapshot.release.version;
      open = true;
    }
    dispatch({ type: 'accepted', snapshot, open });
  }, []);

  // Polling: at once on mount and whenever the displayed phase or the install request changes.
  const phase = state.snapshot?.phase;
  const { installRequested } = state;
  useEffect(() => {
    if (!isDesktop) return;
    let cancelled = false;
    let timer: unknown;
    const poll = async () => {
      try {
        const snapshot = await readSnapshot();
        if (!cancelled) accept(snapshot);
      } catch {
        if (!cancelled && mounted.current) dispatch({ type: 'read-failed' });
      }
      if (cancelled) return;
      const busy = stateRef.current.installRequested || isUpdateBusy(latest.current?.phase);
      timer = clock.setTimeout(() => void poll(), busy ? BUSY_POLL_MS : IDLE_POLL_MS);
    };
    void poll();
    return () => {
      cancelled = true;
      clock.clearTimeout(timer);
    };
  }, [phase, installRequested, readSnapshot, accept]);

  const runUpdateAction = useCallback(
    async (action: Action, displayPhase?: string) => {
      if (actionInFlight.current) return;
      actionInFlight.current = true;
      const display = displayPhase && latest.current ? { ...latest.current, phase: displayPhase, error: null } : null;
      dispatch({ type: 'action-started', display });
      try {
        const answer = await action();
        if (answer !== undefined) accept(answer);
      } catch {
        if (mounted.current) dispatch({ type: 'action-failed', text: UPDATE_FAILED_TEXT });
        try {
          accept(await readSnapshot());
        } catch {
          // The next poll reports an unreadable state.
        }
      } finally {
        actionInFlight.current = false;
        if (mounted.current) dispatch({ type: 'action-ended' });
      }
    },
    [accept, readSnapshot],
  );

  const installUpdate = useCallback(async () => {
    awaitedRevision.current = (latest.current?.revision ?? 0) + 1;
    dispatch({ type: 'install-requested' });
    try {
      accept(await installDesktopUpdate());
    } catch (failure) {
      awaitedRevision.current = null;
      if (mounted.current) dispatch({ type: 'dialog', open: true });
      throw failure;
    } finally {
      if (mounted.current) dispatch({ type: 'install-ended' });
    }
  }, [accept]);

  const skip = useCallback(() => {
    void runUpdateAction(async () => {
      const answer = readUpdateSnapshot(await skipDesktopUpdate());
      accept(answer);
      if (!answer.error && mounted.current) dispatch({ type: 'dialog', open: false });
    });
  }, [runUpdateAction, accept]);

  const check = useCallback(() => {
    dispatch({ type: 'dialog', open: true });
    void runUpdateAction(checkDesktopUpdate, 'checking');
  }, [runUpdateAction]);

  const open = useCallback(() => dispatch({ type: 'dialog', open: true }), []);

  const close = useCallback(() => {
    const { installRequested: installing, snapshot } = stateRef.current;
    if (installing || isInstallPhase(snapshot?.phase)) return;
    // Closing the dialog over an offered release skips that version.
    if (snapshot?.phase === 'available' && snapshot.release) skip();
    else dispatch({ type: 'dialog', open: false });
  }, [skip]);

  const downloadAndInstall = useCallback(() => {
    void runUpdateAction(async () => {
      const answer = readUpdateSnapshot(await downloadDesktopUpdate());
      accept(answer);
      // The install follows a successful download even when the dialog was closed meanwhile.
      if (answer.phase === 'ready' && !answer.error) await installUpdate();
    }, 'downloading');
  }, [runUpdateAction, accept, installUpdate]);

  const retryInstall = useCallback(() => void runUpdateAction(installUpdate), [runUpdateAction, installUpdate]);

  const cancel = useCallback(() => {
    cancelDesktopUpdate().then(accept).catch(() => {
      if (mounted.current) dispatch({ type: 'action-failed', text: CANCEL_FAILED_TEXT });
    });
  }, [accept]);

  return useMemo(
    () => ({ ...state, check, open, skip, close, downloadAndInstall, retryInstall, cancel }),
    [state, check, open, skip, close, downloadAndInstall, retryInstall, cancel],
  );
}
