// Tells the native side, once the workspace is healthy, that this start of the program worked, so
// that it can drop the backups of an earlier update. Retried every minute until it answers true.
import { useEffect, useRef } from 'react';

import { confirmDesktopStartup, isDesktop } from '../shell/bridge';
import { useClock } from '../shell/clock';

export const STARTUP_CONFIRMATION_RETRY_MS = 60_000;

export function useStartupConfirmation(healthy: boolean): void {
  const clock = useClock();
  const confirmed = useRef(false);
  const inFlight = useRef<Promise<unknown> | null>(null);

  useEffect(() => {
    if (!isDesktop || !healthy || confirmed.current) return;
    let cancelled = false;
    let frames: number[] = [];
    let timer: unknown;
    const confirm = () => {
      inFlight.current ??= confirmDesktopStartup().finally(() => {
        inFlight.current = null;
      });
      inFlight.current
        .then((answer) => answer === true, () => false)
        .then((done) => {
          if (done) confirmed.current = true;
          else if (!cancelled) timer = clock.setTimeout(confirm, STARTUP_CONFIRMATION_RETRY_MS);
        });
    };
    // Two frames: the healthy workspace has been painted before the native check runs.
    frames = [requestAnimationFrame(() => (frames = [requestAnimationFrame(confirm)]))];
    return () => {
      cancelled = true;
      frames.forEach(cancelAnimationFrame);
      clock.clearTimeout(timer);
    };
  }, [healthy]);
}
