// Where the user is in the workspace: the selected conversation, the centre view, the layout, the
// dialogs and the search shown in the conversation, with the moves that change several of them at
// once (a selection closes the rename, the find bar, the drawer and the last write's texts).
import { type RefObject, startTransition, useCallback, useEffect, useRef } from 'react';
import { flushSync } from 'react-dom';

import { runViewTransition } from '../../shell/view-transition';
import { type WorkspaceLayoutState, useWorkspaceLayout } from '../layout/use-workspace-layout';
import type { ConversationItem } from '../records/conversation-items';
import type { HistoryControl } from './history-control';
import type { BusyGate } from '../requests/use-perform';
import type { HistorySearchMatch } from '../search/history-search';
import { type SearchFocus, useSearchFocus } from './search-focus';
import { type Selection, useSelection } from './use-selection';
import { type WorkspaceDialogs, useWorkspaceDialogs } from './use-workspace-dialogs';
import { type WorkspaceViewState, useWorkspaceView } from './use-workspace-view';
import type { ViewTransitionName } from '../view/workspace-view';

export const CONVERSATION_SEARCH_SELECTOR = '#conversation-history-sidebar input[type="search"]';

export interface WorkspaceNavigation {
  selection: Selection;
  view: WorkspaceViewState;
  layout: WorkspaceLayoutState;
  dialogs: WorkspaceDialogs;
  search: SearchFocus;
  /** The history list, which the workspace asks to clear its search or bring a row into view. */
  history: RefObject<HistoryControl | null>;
  textareaRef: RefObject<HTMLTextAreaElement | null>;
  selectConversation: (item: ConversationItem | null) => void;
  /** Selects a key no item may have yet (a conversation just created) and shows the conversation. */
  selectKey: (key: string) => void;
  /**
   * The one road into a conversation: `select` selects it, given the opening so that the opening
   * applied twice is one selection. See `ConversationOpening` for the rest.
   */
  openSelection: (select: (opening: object) => void, how?: ConversationOpening) => void;
  /** Opens `item` through `openSelection`, with the history search's hit `match` shown in it. */
  openConversation: (item: ConversationItem, how?: ConversationOpening & { match?: HistorySearchMatch | null }) => void;
  openFromHistory: (item: ConversationItem, match: HistorySearchMatch | null) => void;
  focusComposer: () => void;
  /** Shows the conversation and closes the narrow drawer. */
  showConversation: () => void;
  /** Shows the history with its search box focused and its text selected. */
  focusConversationSearch: () => void;
}

/** How a conversation opens, besides being selected. */
export interface ConversationOpening {
  /** What else the opening changes, drawn with it. */
  alongside?: () => void;
  /** Runs once the conversation is shown (a key pressed before finishes the opening first). */
  shown?: () => void;
  /** The view transition it runs as, where the browser runs them. */
  viewTransition?: ViewTransitionName;
}

export function useWorkspaceNavigation(items: readonly ConversationItem[], gate: Pick<BusyGate, 'perform' | 'setError' | 'setNotice'>): WorkspaceNavigation {
  const { perform, setError, setNotice } = gate;
  const vanished = useRef<() => void>(() => undefined);
  const selection = useSelection(items, () => vanished.current());
  const view = useWorkspaceView({ selected: selection.selected, perform });
  const layout = useWorkspaceLayout();
  const dialogs = useWorkspaceDialogs();
  const search = useSearchFocus();
  const history = useRef<HistoryControl | null>(null);
  const textareaRef = useRef<HTMLTextAreaElement>(null);

  const { setSelectedKey } = selection;
  const { showChat, setAttentionReturnKey } = view;
  const { cancel: cancelRename } = view.rename;
  const { setDrawerOpen, setHistoryCollapsed, narrow } = layout;
  const { selected: searchSelected, openedFromHistory } = search;
  const selectConversation = useCallback(
    (item: ConversationItem | null, opening?: object) => {
      setAttentionReturnKey(null);
      // A row marked for an earlier opening would be flashed and centred when the drawer next opens.
      history.current?.forgetReveal();
      searchSelected();
      setSelectedKey(item?.key ?? null, opening);
      cancelRename();
      showChat();
      setError('');
      setNotice('');
      setDrawerOpen(false);
    },
    [setAttentionReturnKey, searchSelected, setSelectedKey, cancelRename, showChat, setError, setNotice, setDrawerOpen],
  );
  vanished.current = () => selectConversation(null);
  const selectKey = useCallback(
    (key: string) => {
      setSelectedKey(key);
      showChat();
    },
    [setSelectedKey, showChat],
  );
  // Opening a conversation draws all of its view, which takes longer than a frame: as a transition
  // React draws it a slice at a time, the page answering in between, and shows it all at once. The
  // search hit goes in the same transition, so it is never shown against the conversation left.
  // A view transition needs its change drawn inside its callback: there a long reply draws the
  // room it will hold, and its blocks after (cut-later.tsx). Every road in takes this one path.
  // A key pressed before it is shown is meant for the conversation pressed (Ctrl+F right after the
  // click), so it first finishes the opening at once; applied twice, the opening is one selection.
  const pending = useRef<{ opening: object; apply: () => void; finished: boolean; shown?: () => void } | null>(null);
  const openSelection = useCallback((select: (opening: object) => void, { alongside, shown, viewTransition }: ConversationOpening = {}) => {
    const opening = {};
    const apply = () => {
      select(opening);
      alongside?.();
    };
    const current = { opening, apply, finished: false, ...(shown ? { shown } : {}) };
    pending.current = current;
    if (!viewTransition) {
      startTransition(apply);
      return;
    }
    // The callback runs a frame later: by then a key may have finished the opening, or another
    // opening taken its place. Where no view transition runs, the opening is a transition as above.
    runViewTransition(
      () => {
        if (pending.current !== current || current.finished) return;
        current.finished = true;
        apply();
      },
      viewTransition,
      () => startTransition(apply),
    );
  }, []);
  const openConversation = useCallback(
    (item: ConversationItem, { match = null, ...how }: ConversationOpening & { match?: HistorySearchMatch | null } = {}) =>
      openSelection((opening) => {
        selectConversation(item, opening);
        openedFromHistory(match);
      }, how),
    [openSelection, selectConversation, openedFromHistory],
  );
  const openFromHistory = useCallback((item: ConversationItem, match: HistorySearchMatch | null) => openConversation(item, { match }), [openConversation]);
  // A selection shown (this opening, or any after it) leaves nothing to finish.
  useEffect(() => {
    const opened = pending.current;
    pending.current = null;
    if (opened && opened.opening === selection.opening) opened.shown?.();
  }, [selection.generation, selection.opening]);
  useEffect(() => {
    const finishOpening = () => {
      const opened = pending.current;
      if (!opened || opened.finished) return;
      opened.finished = true;
      flushSync(opened.apply);
    };
    // Captured on the window, so every handler of the key, React's and the document's, sees it shown.
    window.addEventListener('keydown', finishOpening, true);
    return () => window.removeEventListener('keydown', finishOpening, true);
  }, []);
  const showConversation = useCallback(() => {
    showChat();
    setDrawerOpen(false);
  }, [showChat, setDrawerOpen]);
  const focusComposer = useCallback(() => {
    showConversation();
    requestAnimationFrame(() => textareaRef.current?.focus());
  }, [showConversation]);
  const focusConversationSearch = useCallback(() => {
    showChat();
    setHistoryCollapsed(false);
    if (narrow) setDrawerOpen(true);
    requestAnimationFrame(() => {
      const box = document.querySelector<HTMLInputElement>(CONVERSATION_SEARCH_SELECTOR);
      box?.focus();
      box?.select();
    });
  }, [showChat, setHistoryCollapsed, narrow, setDrawerOpen]);

  return {
    selection,
    view,
    layout,
    dialogs,
    search,
    history,
    textareaRef,
    selectConversation,
    selectKey,
    openSelection,
    openConversation,
    openFromHistory,
    focusComposer,
    showConversation,
    focusConversationSearch,
  };
}
