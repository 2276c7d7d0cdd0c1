// The two layout keys of the workspace: Ctrl+B folds the history drawer, Ctrl+J the inspector rail.
import { isComposingEvent } from './use-narrow-drawer';

export type LayoutKey = 'toggle-history' | 'toggle-rail';

export interface LayoutKeyState {
  narrow: boolean;
  /** Asked only for a layout key: finding the overlays costs a style pass on every keystroke. */
  overlayOpen: () => boolean;
  view: string;
  workbenchAvailable: boolean;
}

export function layoutKeyAction(event: KeyboardEvent, state: LayoutKeyState): LayoutKey | null {
  if (event.defaultPrevented || isComposingEvent(event) || event.altKey || event.shiftKey) return null;
  if (!event.ctrlKey && !event.metaKey) return null;
  const key = event.key.toLowerCase();
  if (key === 'b' && !state.narrow && !state.overlayOpen()) return 'toggle-history';
  if (key === 'j' && state.view === 'chat' && state.workbenchAvailable && !state.overlayOpen()) return 'toggle-rail';
  return null;
}

const OVERLAY_SELECTOR = 'dialog[open], [role="dialog"], [role="menu"], .model-picker-panel, .reasoning-picker-panel';

function isShown(element: Element): boolean {
  if (element.closest('[hidden]')) return false;
  // Pages without layout (tests) have no boxes at all; there the attribute is the only signal.
  return typeof element.checkVisibility === 'function' ? element.checkVisibility() : true;
}

// A dialog, a menu or a floating picker is on screen: the keyboard belongs to it.
export function isOverlayOpen(): boolean {
  return Array.from(document.querySelectorAll(OVERLAY_SELECTOR)).some(isShown);
}
