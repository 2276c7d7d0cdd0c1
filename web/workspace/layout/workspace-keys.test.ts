import { describe, expect, it, vi } from 'vitest';

import { layoutKeyAction } from './workspace-keys';

const wide = { narrow: false, overlayOpen: () => false, view: 'chat', workbenchAvailable: true };

function key(init: KeyboardEventInit & { keyCode?: number }) {
  const event = new KeyboardEvent('keydown', init);
  if (init.keyCode !== undefined) Object.defineProperty(event, 'keyCode', { value: init.keyCode });
  return event;
}

describe('layout keys', () => {
  it.each([
    ['Ctrl+B in the wide layout', { key: 'b', ctrlKey: true }, wide, 'toggle-history'],
    ['Meta+B', { key: 'B', metaKey: true }, wide, 'toggle-history'],
    ['Ctrl+B in the narrow layout', { key: 'b', ctrlKey: true }, { ...wide, narrow: true }, null],
    ['Ctrl+B while a dialog is open', { key: 'b', ctrlKey: true }, { ...wide, overlayOpen: () => true }, null],
    ['Ctrl+B while composing', { key: 'b', ctrlKey: true, isComposing: true }, wide, null],
    ['Ctrl+B with key code 229', { key: 'b', ctrlKey: true, keyCode: 229 }, wide, null],
    ['Ctrl+Shift+B', { key: 'b', ctrlKey: true, shiftKey: true }, wide, null],
    ['B alone', { key: 'b' }, wide, null],
    ['Ctrl+J in chat', { key: 'j', ctrlKey: true }, wide, 'toggle-rail'],
    ['Ctrl+J outside chat', { key: 'j', ctrlKey: true }, { ...wide, view: 'models' }, null],
    ['Ctrl+J without a workbench', { key: 'j', ctrlKey: true }, { ...wide, workbenchAvailable: false }, null],
  ])('%s', (_name, init, state, action) => {
    expect(layoutKeyAction(key(init), state)).toBe(action);
  });

  it('looks for overlays only when a layout key is pressed', () => {
    const overlayOpen = vi.fn(() => false);
    for (const init of [{ key: 'a' }, { key: 'b' }, { key: 'b', shiftKey: true, ctrlKey: true }]) layoutKeyAction(key(init), { ...wide, overlayOpen });
    expect(overlayOpen).not.toHaveBeenCalled();
    layoutKeyAction(key({ key: 'b', ctrlKey: true }), { ...wide, overlayOpen });
    expect(overlayOpen).toHaveBeenCalledTimes(1);
  });
});
