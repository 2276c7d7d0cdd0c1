import { describe, expect, it } from 'vitest';

import { isSendKey } from '../composer/send-key';
import { workspaceShortcut } from './workspace-shortcuts';

const base = { key: 'Enter', shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, repeat: false, defaultPrevented: false };
const idle = { composing: false, menuOpen: false, disabled: false };

describe('send key', () => {
  it.each([
    ['Enter in mode enter', {}, 'enter', idle, true],
    ['Ctrl+Enter in mode enter', { ctrlKey: true }, 'enter', idle, true],
    ['Enter in mode ctrl-enter', {}, 'ctrl-enter', idle, false],
    ['Ctrl+Enter in mode ctrl-enter', { ctrlKey: true }, 'ctrl-enter', idle, true],
    ['Meta+Enter in mode ctrl-enter', { metaKey: true }, 'ctrl-enter', idle, true],
    ['Ctrl+Meta+Enter', { ctrlKey: true, metaKey: true }, 'ctrl-enter', idle, false],
    ['Shift+Enter', { shiftKey: true }, 'enter', idle, false],
    ['Alt+Enter', { altKey: true }, 'enter', idle, false],
    ['Ctrl+Shift+Enter in mode ctrl-enter', { ctrlKey: true, shiftKey: true }, 'ctrl-enter', idle, false],
    ['a repeated Enter', { repeat: true }, 'enter', idle, false],
    ['an Enter already handled', { defaultPrevented: true }, 'enter', idle, false],
    ['Enter choosing a candidate (event flag)', { isComposing: true }, 'enter', idle, false],
    ['Enter choosing a candidate (key code 229)', { keyCode: 229 }, 'enter', idle, false],
    ['Enter while the box composes', {}, 'enter', { ...idle, composing: true }, false],
    ['Enter while a menu is open', {}, 'enter', { ...idle, menuOpen: true }, false],
    ['Enter while disabled', {}, 'enter', { ...idle, disabled: true }, false],
    ['another key', { key: 'a' }, 'enter', idle, false],
    ['an unknown mode reads as enter', {}, 'shift', idle, true],
  ])('%s', (_name, change, mode, flags, expected) => {
    expect(isSendKey({ ...base, ...change }, mode, flags)).toBe(expected);
  });
});

describe('global shortcuts', () => {
  it.each([
    ['Ctrl+K', { key: 'k', ctrlKey: true }, 'palette'],
    ['Meta+K', { key: 'K', metaKey: true }, 'palette'],
    ['Ctrl+Shift+N', { key: 'N', ctrlKey: true, shiftKey: true }, 'new-conversation'],
    ['Ctrl+Shift+F', { key: 'f', ctrlKey: true, shiftKey: true }, 'search-conversations'],
    ['Ctrl+Shift+L', { key: 'l', ctrlKey: true, shiftKey: true }, 'focus-composer'],
    ['Ctrl+Alt+K', { key: 'k', ctrlKey: true, altKey: true }, null],
    ['Ctrl+Meta+K', { key: 'k', ctrlKey: true, metaKey: true }, null],
    ['K alone', { key: 'k' }, null],
    ['Ctrl+Shift+K', { key: 'k', ctrlKey: true, shiftKey: true }, null],
    ['Ctrl+N without Shift', { key: 'n', ctrlKey: true }, null],
    ['a repeated Ctrl+K', { key: 'k', ctrlKey: true, repeat: true }, null],
    ['Ctrl+K while composing', { key: 'k', ctrlKey: true, keyCode: 229 }, null],
    ['Ctrl+K already handled', { key: 'k', ctrlKey: true, defaultPrevented: true }, null],
  ])('%s', (_name, change, expected) => {
    expect(workspaceShortcut({ ...base, ...change })).toBe(expected);
  });
});
