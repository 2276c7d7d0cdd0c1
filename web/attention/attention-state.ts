// The attention controller's state and its one reducer. An answer equal to the last one leaves
// the state object itself unchanged, so nothing below renders again.
import { structuralMerge } from '../shell/live/structural-merge';
import type { AttentionFilter, AttentionPreferences, AttentionSnapshot } from './attention-records';

export interface AttentionState {
  snapshot: AttentionSnapshot | null;
  error: string;
  notificationError: string;
  soundError: boolean;
  saving: boolean;
  refreshing: boolean;
  filter: AttentionFilter;
}

export type AttentionAction =
  | { type: 'audience-changed' }
  | { type: 'run-started' }
  | { type: 'checked'; snapshot: AttentionSnapshot }
  | { type: 'failed'; message: string }
  | { type: 'check-ended' }
  | { type: 'sound-played'; failed: boolean }
  | { type: 'notified'; error: string }
  | { type: 'save-started' }
  | { type: 'saved'; preferences: AttentionPreferences }
  | { type: 'save-ended' }
  | { type: 'filter'; filter: AttentionFilter };

export const initialAttentionState: AttentionState = {
  snapshot: null,
  error: '',
  notificationError: '',
  soundError: false,
  saving: false,
  refreshing: false,
  filter: 'all',
};

function withChanges(state: AttentionState, changes: Partial<AttentionState>): AttentionState {
  for (const key of Object.keys(changes) as (keyof AttentionState)[]) {
    if (!Object.is(state[key], changes[key])) return { ...state, ...changes };
  }
  return state;
}

export function attentionReducer(state: AttentionState, action: AttentionAction): AttentionState {
  switch (action.type) {
    case 'audience-changed':
      return withChanges(state, { snapshot: null, error: '', filter: 'all' });
    case 'run-started':
      return withChanges(state, { refreshing: true });
    case 'checked':
      return withChanges(state, { snapshot: structuralMerge(state.snapshot, action.snapshot), error: '' });
    case 'failed':
      return withChanges(state, { error: action.message });
    case 'check-ended':
      return withChanges(state, { refreshing: false });
    case 'sound-played':
      return withChanges(state, { soundError: action.failed });
    case 'notified':
      return withChanges(state, { notificationError: action.error });
    case 'save-started':
      return withChanges(state, { saving: true });
    case 'saved':
      return withChanges(state, {
        snapshot: state.snapshot && structuralMerge(state.snapshot, { ...state.snapshot, preferences: action.preferences }),
        error: '',
      });
    case 'save-ended':
      return withChanges(state, { saving: false });
    case 'filter':
      return withChanges(state, { filter: action.filter });
  }
}
