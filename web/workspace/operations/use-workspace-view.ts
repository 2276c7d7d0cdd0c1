// Which view the centre column shows and what belongs to it: the way back to the attention view or
// to the conversation left to set up a model, the diagnostics target, and the header's inline
// rename of the selected conversation.
import { type Dispatch, type RefObject, type SetStateAction, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';

import { apiRequest } from '../../shell/api';
import { playEntrance } from '../../shell/view-transition';
import type { ConversationItem } from '../records/conversation-items';
import { isValidConversationTitle } from '../records/conversation-title';
import { WRITE_TIMEOUT_MS } from '../requests/send-message';
import type { WorkspaceView } from '../view/workspace-view';

export interface WorkspaceViewState {
  view: WorkspaceView;
  setView: Dispatch<SetStateAction<WorkspaceView>>;
  /** Shows the conversation view; entering it forgets the model set-up return. */
  showChat: () => void;
  /** The conversation the user left to set up a model ("new" for the new conversation). */
  modelSetupReturn: { current: string | null };
  attentionReturnKey: string | null;
  setAttentionReturnKey: Dispatch<SetStateAction<string | null>>;
  /** The device the diagnostics view shows first; null for this device. */
  diagnosticsTarget: string | null;
  setDiagnosticsTarget: (nodeID: string | null) => void;
  rename: { renaming: string | null; start: () => void; commit: (text: string) => void; cancel: () => void };
  refs: { heading: RefObject<HTMLHeadingElement | null>; settings: RefObject<HTMLDivElement | null> };
}

export interface WorkspaceViewInput {
  selected: ConversationItem | undefined;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
}

export function useWorkspaceView({ selected, perform }: WorkspaceViewInput): WorkspaceViewState {
  const [view, setView] = useState<WorkspaceView>('chat');
  const [attentionReturnKey, setAttentionReturnKey] = useState<string | null>(null);
  const [diagnosticsTarget, setDiagnosticsTarget] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const modelSetupReturn = useRef<string | null>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  const settings = useRef<HTMLDivElement>(null);
  const showChat = useCallback(() => {
    modelSetupReturn.current = null;
    setView('chat');
  }, []);

  // Changing the conversation or the view closes the editor; leaving the chat for a view other
  // than the attention view forgets the attention return.
  const selectedKey = selected?.key ?? null;
  useEffect(() => setRenaming(null), [selectedKey, view]);
  useEffect(() => {
    if (view !== 'chat' && view !== 'attention') setAttentionReturnKey(null);
  }, [view]);

  // Each settings view enters with a short rise, cancelled when the view changes again.
  useLayoutEffect(() => {
    if (view === 'chat') return undefined;
    const animation = playEntrance(
      settings.current,
      [{ opacity: 0.52, transform: 'translateY(4px)' }, { opacity: 1, transform: 'none' }],
      { id: 'settings-view-switch', duration: 170 },
    );
    return () => animation?.cancel();
  }, [view]);

  const commit = useCallback(
    (text: string) => {
      setRenaming(null);
      if (!selected) return;
      const title = text.trim();
      if (title === '' || title === selected.title || !isValidConversationTitle(title)) return;
      void perform(() => apiRequest('/ui/conversation', { key: selected.key, title }, { timeoutMilliseconds: WRITE_TIMEOUT_MS }));
    },
    [selected, perform],
  );

  const cancel = useCallback(() => setRenaming(null), []);
  const rename = useMemo(() => ({ renaming, start: () => selected && setRenaming(selected.title), commit, cancel }), [renaming, selected, commit, cancel]);

  return {
    view,
    setView,
    showChat,
    modelSetupReturn,
    attentionReturnKey,
    setAttentionReturnKey,
    diagnosticsTarget,
    setDiagnosticsTarget,
    rename,
    refs: { heading, settings },
  };
}
