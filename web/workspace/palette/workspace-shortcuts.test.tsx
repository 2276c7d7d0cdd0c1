import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { useWorkspaceShortcuts, type WorkspaceShortcutHandlers } from './workspace-shortcuts';

function Harness({ handlers, overlay }: { handlers: WorkspaceShortcutHandlers; overlay: string | null }) {
  useWorkspaceShortcuts(handlers);
  if (overlay === 'dialog') return <div role="dialog" aria-label="open dialog" />;
  if (overlay === 'hidden dialog') return <div role="dialog" aria-label="closed dialog" hidden />;
  if (overlay === 'menu') return <div role="menu" aria-label="open menu" />;
  return null;
}

function press(overlay: string | null, blocked = false) {
  const handlers = { openPalette: vi.fn(), newConversation: vi.fn(), searchConversations: vi.fn(), focusComposer: vi.fn(), blocked, enabled: true };
  render(<Harness handlers={handlers} overlay={overlay} />);
  const event = new KeyboardEvent('keydown', { key: 'N', ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true });
  fireEvent(document.body, event);
  return { called: handlers.newConversation.mock.calls.length > 0, prevented: event.defaultPrevented };
}

describe('Ctrl+Shift+N', () => {
  it.each([
    ['with nothing open starts a new conversation', null, false, true],
    ['with a dialog open does nothing', 'dialog', false, false],
    ['with a menu open does nothing', 'menu', false, false],
    ['with only a hidden dialog starts a new conversation', 'hidden dialog', false, true],
    ['while blocked does nothing', null, true, false],
  ])('%s', (_name, overlay, blocked, acts) => {
    const { called, prevented } = press(overlay, blocked);
    expect(called).toBe(acts);
    // A key the workspace leaves alone stays the page's to handle.
    expect(prevented).toBe(acts);
  });
});
