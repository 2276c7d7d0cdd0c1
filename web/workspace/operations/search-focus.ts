// What the conversation shows of a search: the find bar while it is open, and the history search's
// hit the conversation was opened with, until the history's search box changes to other words or
// is emptied. A hit that ended stays ended: typing its words again starts a new search, which
// opens nothing by itself. One reducer, so a new selection forgets both at once.
import { useMemo, useReducer } from 'react';

import type { HistorySearchMatch } from '../search/history-search';

export interface SearchFocusState {
  findBarOpen: boolean;
  /** The history search's hit the shown conversation was opened from. */
  match: HistorySearchMatch | null;
}

export type SearchFocusEvent =
  | { type: 'selected' }
  | { type: 'find-opened' }
  | { type: 'find-closed' }
  | { type: 'opened-from-history'; match: HistorySearchMatch | null }
  | { type: 'match-cleared' }
  | { type: 'hit-asked'; id: string }
  | { type: 'history-typed'; text: string };

export const noSearchFocus: SearchFocusState = { findBarOpen: false, match: null };

export function searchFocusReducer(state: SearchFocusState, event: SearchFocusEvent): SearchFocusState {
  switch (event.type) {
    case 'selected':
      return noSearchFocus;
    case 'find-opened':
      return state.findBarOpen ? state : { ...state, findBarOpen: true };
    case 'find-closed':
      return state.findBarOpen ? { ...state, findBarOpen: false } : state;
    case 'opened-from-history':
      return { ...state, match: event.match };
    case 'match-cleared':
      return state.match ? { ...state, match: null } : state;
    case 'hit-asked':
      // Each request counts up, so asking for the same hit again scrolls to it again.
      return state.match ? { ...state, match: { ...state.match, id: event.id, revision: state.match.revision + 1 } } : state;
    case 'history-typed':
      // Blanks around the words are no other search; anything else ends the hit for good.
      return state.match && state.match.query !== event.text.trim() ? { ...state, match: null } : state;
  }
}

export interface SearchFocus extends SearchFocusState {
  openFind: () => void;
  closeFind: () => void;
  /** Resets both after a selection change. */
  selected: () => void;
  openedFromHistory: (match: HistorySearchMatch | null) => void;
  clearMatch: () => void;
  askHit: (id: string) => void;
  historyTyped: (text: string) => void;
}

export function useSearchFocus(): SearchFocus {
  const [state, dispatch] = useReducer(searchFocusReducer, noSearchFocus);
  const actions = useMemo(
    () => ({
      openFind: () => dispatch({ type: 'find-opened' }),
      closeFind: () => dispatch({ type: 'find-closed' }),
      selected: () => dispatch({ type: 'selected' }),
      openedFromHistory: (match: HistorySearchMatch | null) => dispatch({ type: 'opened-from-history', match }),
      clearMatch: () => dispatch({ type: 'match-cleared' }),
      askHit: (id: string) => dispatch({ type: 'hit-asked', id }),
      historyTyped: (text: string) => dispatch({ type: 'history-typed', text }),
    }),
    [],
  );
  return { ...state, ...actions };
}

/** The hit the conversation scrolls to: the find bar's while it is open, else the history search's for this conversation. */
export function shownSearchMatch<T>(focus: SearchFocusState, findMatch: T, selectedKey: string | null): T | HistorySearchMatch | null {
  if (focus.findBarOpen) return findMatch;
  const { match } = focus;
  return match && match.key === selectedKey ? match : null;
}
