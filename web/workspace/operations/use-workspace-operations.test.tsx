import { act, renderHook } from '@testing-library/react';
import { useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';

import type { ConversationItem } from '../records/conversation-items';
import type { RailState } from '../layout/use-workspace-layout';
import { UNKNOWN_ATTENTION_TARGET_TEXT, useWorkspaceOperations } from './use-workspace-operations';
import type { InspectorTab, WorkspaceDialog, WorkspaceView } from '../view/workspace-view';

const known: ConversationItem = { key: 'workflow:known', title: 'Known', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [] };

function setUp() {
  const selectConversation = vi.fn();
  const setNotice = vi.fn();
  const focusComposer = vi.fn();
  const setSelectedKey = vi.fn();
  const hook = renderHook(() => {
    const [view, setView] = useState<WorkspaceView>('chat');
    const [dialog, setDialog] = useState<WorkspaceDialog | null>('about');
    const [drawerOpen, setDrawerOpen] = useState(true);
    const [attentionReturnKey, setAttentionReturnKey] = useState<string | null>(null);
    const [inspectorTab, setInspectorTab] = useState<InspectorTab>('topology');
    const [findBarOpen, setFindBarOpen] = useState(false);
    const [railState, setRailState] = useState<RailState>('auto');
    const selection = useRef<string | null>('workflow:known');
    const operations = useWorkspaceOperations({
      perform: async () => true,
      selectConversation,
      focusComposer,
      items: [known],
      railState,
      navigation: { setView, setDialog, setDrawerOpen, setAttentionReturnKey, setInspectorTab, setFindBarOpen, setRailState },
      setError: () => undefined,
      setNotice,
      currentSelection: () => selection.current,
      setSelectedKey,
      headingRef: { current: null },
      modelSetupReturn: useRef<string | null>(null),
      applyToComposer: () => false,
      quoteDiff: () => undefined,
      addReference: () => false,
      networkActions: {} as never,
    });
    return { operations, view, dialog, drawerOpen, attentionReturnKey, inspectorTab, findBarOpen, railState };
  });
  return { hook, selectConversation, setNotice, focusComposer, setSelectedKey };
}

describe('the workspace operations', () => {
  it('opens a known conversation from the attention view and remembers it for the return', () => {
    const { hook, selectConversation } = setUp();
    act(() => hook.result.current.operations.openAttentionTarget('workflow:known'));
    expect(selectConversation).toHaveBeenCalledWith(known);
    expect(hook.result.current.attentionReturnKey).toBe('workflow:known');
  });

  it('an unknown target opens the attention view with the notice', () => {
    const { hook, setNotice } = setUp();
    act(() => hook.result.current.operations.openAttentionTarget('workflow:gone'));
    expect(hook.result.current.view).toBe('attention');
    expect(hook.result.current.drawerOpen).toBe(false);
    expect(setNotice).toHaveBeenCalledWith(UNKNOWN_ATTENTION_TARGET_TEXT);
  });

  it.each([
    ['engine', 'diagnostics'],
    ['model', 'models'],
  ] as const)('model set-up for %s opens %s, and the return restores the selection', (issue, view) => {
    const { hook, setSelectedKey, focusComposer } = setUp();
    act(() => hook.result.current.operations.openModelSetup(issue));
    expect(hook.result.current.view).toBe(view);
    expect(hook.result.current.dialog).toBeNull();
    act(() => hook.result.current.operations.returnFromModelSetup());
    expect(setSelectedKey).toHaveBeenCalledWith('workflow:known');
    expect(focusComposer).toHaveBeenCalled();
  });

  it('opening an inspector tab opens the rail; the find bar needs a selection', () => {
    const { hook } = setUp();
    act(() => hook.result.current.operations.openInspectorTab('artifacts'));
    expect(hook.result.current.inspectorTab).toBe('artifacts');
    expect(hook.result.current.railState).toBe('open');
    act(() => hook.result.current.operations.openFindBar());
    expect(hook.result.current.findBarOpen).toBe(true);
  });
});
