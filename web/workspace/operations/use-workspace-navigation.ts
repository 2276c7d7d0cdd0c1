// Where the user is in the workspace: the selected conversation, the centre view, the layout, the
// dialogs and the search shown in the conversation, with the moves that change several of them at
// once (a selection closes the rename, the find bar, the drawer and the last write's texts).
import { type RefObject, startTransition, useCallback, useEffect, useRef } from 'react';
import { flushSync } from 'react-dom';

import { type WorkspaceLayoutState, useWorkspaceLayout } from '../layout/use-workspace-layout';
import type { ConversationItem } from '../records/conversation-items';
import type { HistoryControl } from './history-control';
import type { BusyGate } from '../requests/use-perform';
import type { HistorySearchMatch } from '../search/history-search';
import { type SearchFocus, useSearchFocus } from './search-focus';
import { type Selection, useSelection } from './use-selection';
import { type WorkspaceDialogs, useWorkspaceDialogs } from './use-workspace-dialogs';
import { type WorkspaceViewState, useWorkspaceView } from './use-workspace-view';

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
  openFromHistory: (item: ConversationItem, match: HistorySearchMatch | null) => void;
  focusComposer: () => void;
  /** Shows the conversation and closes the narrow drawer. */
  showConversation: () => void;
  /** Shows the history with its search box focused and its text selected. */
  focusConversationSearch: () => void;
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
  // A key pressed before it is shown is meant for the conversation pressed (Ctrl+F right after the
  // click), so it first finishes the opening at once; applied twice, the opening is one selection.
  const opening = useRef<(() => void) | null>(null);
  const openFromHistory = useCallback(
    (item: ConversationItem, match: HistorySearchMatch | null) => {
      const token = {};
      const open = () => {
        selectConversation(item, token);
        openedFromHistory(match);
      };
      opening.current = open;
      startTransition(open);
    },
    [selectConversation, openedFromHistory],
  );
  // A selection shown (this opening, or any after it) leaves nothing to finish.
  useEffect(() => {
    opening.current = null;
  }, [selection.generation]);
  useEffect(() => {
    const finishOpening = () => {
      const pending = opening.current;
      opening.current = null;
      if (pending) flushSync(pending);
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
    openFromHistory,
    focusComposer,
    showConversation,
    focusConversationSearch,
  };
}
