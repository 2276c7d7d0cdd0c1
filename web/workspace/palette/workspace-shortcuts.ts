// The four global shortcuts of the workspace: Ctrl+K (palette), Ctrl+Shift+N (new conversation),
// Ctrl+Shift+F (conversation search), Ctrl+Shift+L (composer). They stay quiet while a dialog or
// a menu is open, so they never act behind the thing the user is looking at.
import { useEffect, useRef } from 'react';

import type { KeyPressFacts } from '../composer/send-key';
import { isOverlayOpen } from '../layout/workspace-keys';
import { useDocumentComposition } from './use-document-composition';

export type WorkspaceShortcut = 'palette' | 'new-conversation' | 'search-conversations' | 'focus-composer';

export type ShortcutEvent = KeyPressFacts;

/** Exactly one of Ctrl and Meta, no Alt, not repeated, not composing. */
export function plainCommandKey(event: ShortcutEvent): boolean {
  if (event.defaultPrevented || event.repeat || event.isComposing || event.keyCode === 229 || event.altKey) return false;
  return event.ctrlKey !== event.metaKey;
}

export function workspaceShortcut(event: ShortcutEvent): WorkspaceShortcut | null {
  if (!plainCommandKey(event)) return null;
  const key = event.key.toLowerCase();
  if (event.shiftKey) {
    if (key === 'n') return 'new-conversation';
    if (key === 'f') return 'search-conversations';
    if (key === 'l') return 'focus-composer';
    return null;
  }
  return key === 'k' ? 'palette' : null;
}

export interface WorkspaceShortcutHandlers {
  openPalette: () => void;
  newConversation: () => void;
  searchConversations: () => void;
  focusComposer: () => void;
  blocked: boolean;
  enabled: boolean;
}

export function useWorkspaceShortcuts(handlers: WorkspaceShortcutHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const composing = useDocumentComposition();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const current = latest.current;
      if (!current.enabled || current.blocked || composing.current) return;
      // The overlay look-up is left for a shortcut: it costs a style pass on every keystroke.
      const shortcut = workspaceShortcut(event);
      if (!shortcut || isOverlayOpen()) return;
      event.preventDefault();
      if (shortcut === 'palette') current.openPalette();
      else if (shortcut === 'new-conversation') current.newConversation();
      else if (shortcut === 'search-conversations') current.searchConversations();
      else current.focusComposer();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [composing]);
}
