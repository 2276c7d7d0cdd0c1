// What the update provider shows, changed by one reducer: the displayed snapshot (which may be the
// display copy of a user action), the dialog, and the states of the user's actions.
import type { UpdateSnapshot } from './update-records';

export interface UpdateViewState {
  /** Displayed: the last accepted snapshot, or the display copy of an action under way. */
  snapshot: UpdateSnapshot | null;
  dialogOpen: boolean;
  unavailable: boolean;
  /** The source text of the last failed action (looked up when shown); empty when none. */
  actionError: string;
  actionPending: boolean;
  installRequested: boolean;
}

export type UpdateViewAction =
  | { type: 'accepted'; snapshot: UpdateSnapshot; open: boolean }
  | { type: 'read-failed' }
  | { type: 'dialog'; open: boolean }
  | { type: 'action-started'; display: UpdateSnapshot | null }
  | { type: 'action-failed'; text: string }
  | { type: 'action-ended' }
  | { type: 'install-requested' }
  | { type: 'install-ended' };

export const initialUpdateViewState: UpdateViewState = {
  snapshot: null,
  dialogOpen: false,
  unavailable: false,
  actionError: '',
  actionPending: false,
  installRequested: false,
};

export function updateViewReducer(state: UpdateViewState, action: UpdateViewAction): UpdateViewState {
  switch (action.type) {
    case 'accepted':
      return { ...state, snapshot: action.snapshot, unavailable: false, dialogOpen: state.dialogOpen || action.open };
    case 'read-failed':
      return state.unavailable ? state : { ...state, unavailable: true };
    case 'dialog':
      return state.dialogOpen === action.open ? state : { ...state, dialogOpen: action.open };
    case 'action-started':
      return { ...state, actionPending: true, actionError: '', snapshot: action.display ?? state.snapshot };
    case 'action-failed':
      return { ...state, actionError: action.text };
    case 'action-ended':
      return { ...state, actionPending: false };
    case 'install-requested':
      // One render: the progress panel takes the dialog's place at once.
      return { ...state, dialogOpen: false, installRequested: true };
    case 'install-ended':
      return { ...state, installRequested: false };
  }
}
