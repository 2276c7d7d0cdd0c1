// Keeps the page's copy of the desktop update fresh, opens the update dialog when a newer release
// or a failed install needs the user, and shows the progress panel while an install runs. Outside
// the desktop it only provides an empty context.
import { createContext, useContext, useMemo, type ReactNode } from 'react';

import { isDesktop } from '../shell/bridge';
import { isInstallPhase, type UpdateSnapshot } from './update-records';
import { UpdateProgressPanel } from './UpdateProgressPanel';
import { useUpdateController } from './useUpdateController';
import './update.css';
import { lazyView } from '../shell/lazy-view';

// Loaded the first time it is drawn, or by the page's idle prefetch after its first rows.
const UpdateDialog = lazyView(() => import('./UpdateDialog').then((module) => module.UpdateDialog), 'none');

export interface UpdateContextValue {
  snapshot: UpdateSnapshot | null;
  check: () => void;
  open: () => void;
  unavailable: boolean;
}

export const UpdateContext = createContext<UpdateContextValue | null>(null);

export function useUpdateContext(): UpdateContextValue | null {
  return useContext(UpdateContext);
}

export function UpdateProvider({ children }: { children?: ReactNode }) {
  const controller = useUpdateController();
  const { snapshot, check, open, unavailable, installRequested, dialogOpen } = controller;
  const value = useMemo(() => ({ snapshot, check, open, unavailable }), [snapshot, check, open, unavailable]);
  const panel = isDesktop && (installRequested || isInstallPhase(snapshot?.phase));
  return (
    <UpdateContext.Provider value={value}>
      {children}
      {panel ? <UpdateProgressPanel snapshot={snapshot} /> : null}
      {isDesktop && dialogOpen && !panel ? <UpdateDialog controller={controller} /> : null}
    </UpdateContext.Provider>
  );
}
