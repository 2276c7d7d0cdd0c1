// Change notices arrive in bursts; folding them caps event-driven loads at one per window.

import type { RefreshMode } from './refresh-coalescer';
import { browserTimers, type Timers } from './timers';

export const noticeFoldMilliseconds = 250;

export interface NoticeFolder {
  notice(mode: RefreshMode): void;
  close(): void;
}

export function createNoticeFolder(
  refresh: (mode: RefreshMode) => void,
  { foldMilliseconds = noticeFoldMilliseconds, timers = browserTimers }: { foldMilliseconds?: number; timers?: Timers } = {},
): NoticeFolder {
  let pending: RefreshMode | null = null;
  let timer: unknown = null;

  return {
    notice(mode) {
      pending = pending === 'full' || mode === 'full' ? 'full' : 'network';
      if (timer !== null) return;
      timer = timers.setTimeout(() => {
        timer = null;
        const folded = pending;
        pending = null;
        if (folded !== null) refresh(folded);
      }, foldMilliseconds);
    },
    close() {
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
      pending = null;
    },
  };
}
