import { useCallback, useEffect, useState } from 'react';

import { desktopInfo, desktopInfoVersion, isDesktop, lastDesktopInfoVersion } from '../bridge';
import type { DesktopVersionState } from './desktop-version';

const stateOf = (version: string | null): DesktopVersionState => (version === null ? { kind: 'unavailable' } : { kind: 'ready', version });

function firstState(): DesktopVersionState {
  if (!isDesktop) return { kind: 'preview' };
  const known = lastDesktopInfoVersion();
  return known === undefined ? { kind: 'loading' } : stateOf(known);
}

export interface DesktopVersion {
  state: DesktopVersionState;
  retry: () => void;
}

// Shows the installed desktop version the desktop's sign-in already read, or reads it once per
// mount; reads it again on each retry. In a browser there is no desktop to ask.
export function useDesktopVersion(): DesktopVersion {
  const [state, setState] = useState<DesktopVersionState>(firstState);
  const [reads, setReads] = useState(0);
  const [readOnMount] = useState(() => firstState().kind === 'loading');

  useEffect(() => {
    if (!isDesktop || (reads === 0 && !readOnMount)) return;
    // An answer for a read that a newer read or an unmount has replaced is dropped.
    let current = true;
    setState({ kind: 'loading' });
    desktopInfo().then(
      (info) => {
        if (!current) return;
        setState(stateOf(desktopInfoVersion(info)));
      },
      () => {
        if (current) setState({ kind: 'unavailable' });
      },
    );
    return () => {
      current = false;
    };
  }, [reads, readOnMount]);

  const retry = useCallback(() => setReads((count) => count + 1), []);
  return { state, retry };
}
