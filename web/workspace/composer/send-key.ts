// When Enter in the composer sends: by the user's send mode, never during input-method composition
// or while a completion menu holds the keys.
import type { SendMode } from '../drafts/draft-model';

/** The facts of a key press the keyboard rules read. */
export interface KeyPressFacts {
  key: string;
  shiftKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  repeat: boolean;
  defaultPrevented: boolean;
  isComposing?: boolean;
  keyCode?: number;
}

export interface SendKeyFlags {
  composing: boolean;
  menuOpen: boolean;
  disabled: boolean;
}

export function normaliseSendMode(value: unknown): SendMode {
  return value === 'ctrl-enter' ? 'ctrl-enter' : 'enter';
}

export function isSendKey(event: KeyPressFacts, mode: unknown, flags: SendKeyFlags): boolean {
  if (flags.composing || event.isComposing || event.keyCode === 229) return false;
  if (flags.menuOpen || flags.disabled || event.defaultPrevented || event.repeat) return false;
  if (event.key !== 'Enter' || event.shiftKey || event.altKey || (event.ctrlKey && event.metaKey)) return false;
  return normaliseSendMode(mode) === 'enter' || event.ctrlKey || event.metaKey;
}
