// The history search's rules: the typed text, the deferred query the list is matched against, when
// the two agree ("settled"), which conversations remain, and which hit a conversation opens at.
import { t } from '../../shell/messages';
import type { ConversationItem } from '../records/conversation-items';
import { filterConversationItems } from '../records/conversation-filter';
import type { ConversationStatus } from '../records/conversation-status';
import type { ActiveSearchMatch } from './search-match';
import { searchTargetId } from './highlights';
import { type SearchHit, type SearchMatches, preferredHit } from './search-hits';

export const HISTORY_QUERY_LIMIT = 200;

export interface HistorySearchMatch extends ActiveSearchMatch {
  key: string;
}

export interface HistorySearchState {
  /** The query the list is matched against: the deferred copy while the box has text, else empty. */
  query: string;
  /** The list already reflects what was typed. */
  settled: boolean;
  /** The box holds more than blanks. */
  searching: boolean;
}

export function historySearchState(text: string, deferredTrimmed: string): HistorySearchState {
  const trimmed = text.trim();
  const query = trimmed === '' ? '' : deferredTrimmed;
  return { query, settled: query === trimmed, searching: trimmed !== '' };
}

export interface HistoryFilters {
  status: 'all' | ConversationStatus;
  source: string;
  draftsOnly: boolean;
}

export const noHistoryFilters: HistoryFilters = { status: 'all', source: 'all', draftsOnly: false };

export function isFiltering(text: string, filters: HistoryFilters): boolean {
  return text.trim() !== '' || filters.status !== 'all' || filters.source !== 'all' || filters.draftsOnly;
}

/** The conversations the list shows, in the order of the conversation list. */
export function visibleConversations(
  items: ConversationItem[],
  filters: HistoryFilters,
  search: { query: string; matches: SearchMatches | null },
  hasDraft: (key: string) => boolean,
  nodeName: (nodeID: string) => string,
): ConversationItem[] {
  const filtered = filterConversationItems(items, { status: filters.status, source: filters.source }, nodeName);
  return filtered.filter(
    (item) => (search.query === '' || search.matches?.has(item.key) === true) && (!filters.draftsOnly || hasDraft(item.key)),
  );
}

/** The count line under the search box, or null while the box is blank. */
export function historyCountLine(state: HistorySearchState, visible: number): string | null {
  if (!state.searching) return null;
  return state.settled ? t('找到 {{count}} 条会话', { count: visible }) : t('正在搜索…');
}

/** Enter opens the first remaining conversation, but only once the list shows what was typed. */
export function enterTarget(state: HistorySearchState, visible: readonly ConversationItem[]): ConversationItem | undefined {
  return state.settled ? visible[0] : undefined;
}

/** A group stays open while searching, so that no hit hides inside a collapsed group. */
export function isGroupExpanded(key: string, collapsed: ReadonlySet<string>, state: HistorySearchState): boolean {
  return state.searching || !collapsed.has(key);
}

/** The hit a conversation opened from the history shows, or null when there is none to show. */
export function searchMatchOnOpen(
  key: string,
  hits: readonly SearchHit[] | undefined,
  state: HistorySearchState,
  revision: number,
): HistorySearchMatch | null {
  const hit = state.settled && hits ? preferredHit(hits) : undefined;
  if (!hit) return null;
  return { key, query: state.query, id: searchTargetId(hit.target), revision };
}
