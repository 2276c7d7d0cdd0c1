// The workspace's layout state: the narrow drawer, the collapsed history drawer of the wide layout,
// the inspector rail and its tab, and the two layout keys Ctrl+B and Ctrl+J.
import { type Dispatch, type RefObject, type SetStateAction, useCallback, useEffect, useRef, useState } from 'react';

import { runViewTransition } from '../../shell/view-transition';
import type { InspectorTab } from '../view/workspace-view';
import { useNarrowDrawer } from './use-narrow-drawer';
import { isOverlayOpen, layoutKeyAction } from './workspace-keys';

/** "auto" shows no rail until the user opens it. */
export type RailState = 'auto' | 'open' | 'closed';

export interface WorkspaceLayoutState {
  narrow: boolean;
  drawerOpen: boolean;
  setDrawerOpen: Dispatch<SetStateAction<boolean>>;
  historyCollapsed: boolean;
  setHistoryCollapsed: Dispatch<SetStateAction<boolean>>;
  railState: RailState;
  setRailState: Dispatch<SetStateAction<RailState>>;
  toggleRail: () => void;
  inspectorTab: InspectorTab;
  setInspectorTab: Dispatch<SetStateAction<InspectorTab>>;
  refs: { drawer: RefObject<HTMLElement | null>; opener: RefObject<HTMLButtonElement | null> };
}

export function useWorkspaceLayout(): WorkspaceLayoutState {
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [historyCollapsed, setHistoryCollapsed] = useState(false);
  const [railState, setRailState] = useState<RailState>('auto');
  const [inspectorTab, setInspectorTab] = useState<InspectorTab>('topology');
  const drawer = useRef<HTMLElement>(null);
  const opener = useRef<HTMLButtonElement>(null);
  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  const narrow = useNarrowDrawer(drawerOpen, closeDrawer, drawer, opener);
  const toggleRail = useCallback(() => runViewTransition(() => setRailState((state) => (state === 'open' ? 'closed' : 'open')), 'rail'), []);
  return {
    narrow,
    drawerOpen,
    setDrawerOpen,
    historyCollapsed,
    setHistoryCollapsed,
    railState,
    setRailState,
    toggleRail,
    inspectorTab,
    setInspectorTab,
    refs: { drawer, opener },
  };
}

/** Ctrl+B folds the history drawer, Ctrl+J the inspector rail, while the document has the keyboard. */
export function useLayoutKeys(layout: Pick<WorkspaceLayoutState, 'narrow' | 'setHistoryCollapsed' | 'toggleRail'>, view: string, workbenchAvailable: boolean): void {
  const { narrow, setHistoryCollapsed, toggleRail } = layout;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = layoutKeyAction(event, { narrow, overlayOpen: isOverlayOpen, view, workbenchAvailable });
      if (!action) return;
      event.preventDefault();
      if (action === 'toggle-history') setHistoryCollapsed((collapsed) => !collapsed);
      else toggleRail();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [narrow, view, workbenchAvailable, setHistoryCollapsed, toggleRail]);
}
