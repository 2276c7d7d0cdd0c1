import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { ConversationItem } from '../records/conversation-items';
import { UNKNOWN_ATTENTION_TARGET_TEXT, useWorkspaceOperations } from './use-workspace-operations';
import { useWorkspaceNavigation } from './use-workspace-navigation';

const known: ConversationItem = { key: 'workflow:known', title: 'Known', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [] };

function setUp() {
  const setNotice = vi.fn();
  const hook = renderHook(() => {
    const nav = useWorkspaceNavigation([known], { perform: async () => true, setError: () => undefined, setNotice });
    const operations = useWorkspaceOperations({
      nav,
      gate: { perform: async () => true, setError: () => undefined, setNotice },
      items: [known],
      composer: { applyToComposer: () => false, quoteDiff: () => undefined, addReference: () => false },
      networkActions: {} as never,
    });
    return {
      operations,
      view: nav.view.view,
      dialog: nav.dialogs.dialog,
      drawerOpen: nav.layout.drawerOpen,
      attentionReturnKey: nav.view.attentionReturnKey,
      inspectorTab: nav.layout.inspectorTab,
      findBarOpen: nav.search.findBarOpen,
      railState: nav.layout.railState,
      selectedKey: nav.selection.selectedKey,
      diagnosticsTarget: nav.view.diagnosticsTarget,
      nav,
    };
  });
  return { hook, setNotice };
}

describe('the workspace operations', () => {
  it('opens a known conversation from the attention view and remembers it for the return', () => {
    const { hook } = setUp();
    act(() => hook.result.current.operations.openAttentionTarget('workflow:known'));
    expect(hook.result.current.selectedKey).toBe('workflow:known');
    expect(hook.result.current.attentionReturnKey).toBe('workflow:known');
  });

  it('an unknown target opens the attention view with the notice', () => {
    const { hook, setNotice } = setUp();
    act(() => hook.result.current.nav.layout.setDrawerOpen(true));
    act(() => hook.result.current.operations.openAttentionTarget('workflow:gone'));
    expect(hook.result.current.view).toBe('attention');
    expect(hook.result.current.drawerOpen).toBe(false);
    expect(setNotice).toHaveBeenCalledWith(UNKNOWN_ATTENTION_TARGET_TEXT);
  });

  it.each([
    ['engine', 'diagnostics'],
    ['model', 'models'],
  ] as const)('model set-up for %s opens %s, and the return restores the selection', (issue, view) => {
    const { hook } = setUp();
    act(() => hook.result.current.nav.selectConversation(known));
    act(() => hook.result.current.nav.dialogs.setDialog('about'));
    act(() => hook.result.current.operations.openModelSetup(issue));
    expect(hook.result.current.view).toBe(view);
    expect(hook.result.current.dialog).toBeNull();
    act(() => hook.result.current.nav.selection.setSelectedKey(null));
    act(() => hook.result.current.operations.returnFromModelSetup());
    expect(hook.result.current.selectedKey).toBe('workflow:known');
    expect(hook.result.current.view).toBe('chat');
  });

  it("the model guide's diagnostics show this device, after a peer's were shown", () => {
    const { hook } = setUp();
    act(() => hook.result.current.operations.navigateDiagnostics('diagnostics', 'PeerNode'));
    expect(hook.result.current.diagnosticsTarget).toBe('PeerNode');
    act(() => hook.result.current.operations.openModelSetup('engine'));
    expect(hook.result.current.view).toBe('diagnostics');
    expect(hook.result.current.diagnosticsTarget).toBeNull();
  });

  it("a diagnosis's link to the diagnostics closes the drawer and gives the heading the focus", () => {
    const { hook } = setUp();
    const heading = document.createElement('h1');
    heading.tabIndex = -1;
    document.body.append(heading);
    hook.result.current.nav.view.refs.heading.current = heading;
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
      callback(0);
      return 0;
    });
    try {
      act(() => hook.result.current.nav.layout.setDrawerOpen(true));
      act(() => hook.result.current.operations.navigateDiagnostics('diagnostics', 'PeerNode'));
      expect(hook.result.current.drawerOpen).toBe(false);
      expect(document.activeElement).toBe(heading);
    } finally {
      vi.unstubAllGlobals();
      heading.remove();
    }
  });

  it('opening an inspector tab opens the rail; the find bar needs a selection', () => {
    const { hook } = setUp();
    act(() => hook.result.current.operations.openFindBar());
    expect(hook.result.current.findBarOpen).toBe(false);
    act(() => hook.result.current.nav.selectConversation(known));
    act(() => hook.result.current.operations.openInspectorTab('artifacts'));
    expect(hook.result.current.inspectorTab).toBe('artifacts');
    expect(hook.result.current.railState).toBe('open');
    act(() => hook.result.current.operations.openFindBar());
    expect(hook.result.current.findBarOpen).toBe(true);
  });
});
