// The document event that asks an open find bar to take the focus: a find bar already on screen
// keeps its query and takes the keyboard again when the user asks for it once more.
export const FIND_FOCUS_EVENT = 'tarnwey-find-focus';

export function announceFindFocus(): void {
  document.dispatchEvent(new Event(FIND_FOCUS_EVENT));
}
