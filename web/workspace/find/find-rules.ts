// Stepping through the matches of the find bar, and the keys that open it and step with F3.
import type { SearchHit } from '../search/search-hits';
import { plainCommandKey, type ShortcutEvent } from '../palette/workspace-shortcuts';

/** The next (or previous) match from the active one, wrapping around. */
export function neighbourMatch(matches: readonly SearchHit[], activeID: string | null, direction: 1 | -1): SearchHit | null {
  if (matches.length === 0) return null;
  const index = matches.findIndex((match) => match.id === activeID);
  if (index < 0) return direction === 1 ? matches[0]! : matches[matches.length - 1]!;
  return matches[(index + direction + matches.length) % matches.length]!;
}

export type FindKey = 'open' | 'next' | 'previous';

/** Ctrl+F opens; F3 (Shift+F3 back) steps while the bar is active. */
export function findKey(event: ShortcutEvent, barActive: boolean): FindKey | null {
  if (event.defaultPrevented || event.repeat || event.altKey || event.isComposing || event.keyCode === 229) return null;
  if (event.key.toLowerCase() === 'f' && !event.shiftKey && plainCommandKey(event)) return 'open';
  if (event.key === 'F3' && !event.ctrlKey && !event.metaKey && barActive) return event.shiftKey ? 'previous' : 'next';
  return null;
}
