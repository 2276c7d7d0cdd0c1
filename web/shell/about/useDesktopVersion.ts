import { useCallback, useEffect, useState } from 'react';

import { desktopInfo, desktopInfoVersion, isDesktop } from '../bridge';
import type { DesktopVersionState } from './desktop-version';

export interface DesktopVersion {
  state: DesktopVersionState;
  retry: () => void;
}

// Reads the installed desktop version once per mount and again on each retry. In a browser there
// is no desktop to ask.
export function useDesktopVersion(): DesktopVersion {
  const [state, setState] = useState<DesktopVersionState>(() => ({ kind: isDesktop ? 'loading' : 'preview' }));
  const [reads, setReads] = useState(0);

  useEffect(() => {
    if (!isDesktop) return;
    // An answer for a read that a newer read or an unmount has replaced is dropped.
    let current = true;
    setState({ kind: 'loading' });
    desktopInfo().then(
      (info) => {
        if (!current) return;
        const version = desktopInfoVersion(info);
        setState(version === null ? { kind: 'unavailable' } : { kind: 'ready', version });
      },
      () => {
        if (current) setState({ kind: 'unavailable' });
      },
    );
    return () => {
      current = false;
    };
  }, [reads]);

  const retry = useCallback(() => setReads((count) => count + 1), []);
  return { state, retry };
}
