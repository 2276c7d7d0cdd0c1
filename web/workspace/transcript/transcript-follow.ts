// The plain rules of following the newest content, kept apart from React so they can be tested
// against any element.
import { selectedRange } from '../../shell/selected-range';
import { holdsOpenActivity } from '../journey/open-activity';

export const AWAY_DISTANCE_PX = 100;
/** Any of these is the reader taking over from content still settling. */
export const READER_INPUTS = ['keydown', 'pointerdown', 'wheel', 'touchstart'] as const;
export const ACTIVITY_FOLLOW_EVENT = 'activity-follow-latest';
export const ACTIVITY_FOLLOW_ATTRIBUTE = 'data-activity-follow';

/** Farther from the bottom than a reader who merely nudged the view. */
export function isAway(element: HTMLElement): boolean {
  return element.scrollHeight - element.scrollTop - element.clientHeight > AWAY_DISTANCE_PX;
}

// Reading the selection makes the browser bring its layout up to date, which is dear in a long
// transcript: it is read when the selection changes, not on every scroll decision.
export function selectionInside(element: HTMLElement): Selection | null {
  const range = selectedRange(element.ownerDocument);
  return range && element.contains(range.commonAncestorContainer) ? element.ownerDocument.getSelection() : null;
}

/** The reader is selecting text in the transcript, or has an activity detail open. */
export function isReading(element: HTMLElement, followingActivity: boolean, selecting: boolean): boolean {
  if (selecting) return true;
  return !followingActivity && holdsOpenActivity(element);
}

export function clearSelectionInside(element: HTMLElement): void {
  selectionInside(element)?.removeAllRanges();
}

export function scrollToBottom(element: HTMLElement): void {
  element.scrollTop = element.scrollHeight;
}

const EDITABLE = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';

/** A key that moves the reader towards older content. */
export function isKeyUpward(event: KeyboardEvent): boolean {
  const target = event.target;
  if (target instanceof Element && target.closest(EDITABLE)) return false;
  return event.key === 'ArrowUp' || event.key === 'PageUp' || event.key === 'Home' || (event.key === ' ' && event.shiftKey);
}
