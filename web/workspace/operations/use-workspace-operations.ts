// The operations the workspace hands to its parts: navigation between the conversation and the
// settings views, the dialog slot, the attention targets, the inspector and the model set-up road.
// Later pages fill the views and dialogs these open.
import { type Dispatch, type RefObject, type SetStateAction, useMemo, useRef } from 'react';

import { t } from '../../shell/messages';
import { runViewTransition } from '../../shell/view-transition';
import type { ApplyRequest } from '../drafts/draft-edits';
import type { ContextReference } from '../drafts/draft-model';
import type { ConversationItem } from '../records/conversation-items';
import type { RailState } from '../layout/use-workspace-layout';
import type { AttentionReturn } from './use-attention-return';
import type { NetworkActions } from '../requests/network-actions';
import type { WorkspaceOperations } from './workspace-operations';
import { announceFindFocus } from '../view/find-focus';
import type { InspectorTab, ModelIssue, SettingsView, WorkspaceDialog, WorkspaceView } from '../view/workspace-view';

export const UNKNOWN_ATTENTION_TARGET_TEXT = '该通知对应的任务暂未出现在当前列表，请刷新待办。';

type Setter<T> = Dispatch<SetStateAction<T>>;

export interface WorkspaceNavigation {
  setView: Setter<WorkspaceView>;
  setDialog: Setter<WorkspaceDialog | null>;
  setDrawerOpen: Setter<boolean>;
  setAttentionReturnKey: Setter<string | null>;
  setInspectorTab: Setter<InspectorTab>;
  setFindBarOpen: Setter<boolean>;
  setRailState: Setter<RailState>;
}

export interface WorkspaceOperationsInput {
  perform: WorkspaceOperations['perform'];
  selectConversation: (item: ConversationItem | null) => void;
  focusComposer: () => void;
  items: readonly ConversationItem[];
  railState: RailState;
  /** State setters of the workspace; stable for its whole life. */
  navigation: WorkspaceNavigation;
  setError: (text: string) => void;
  setNotice: (text: string) => void;
  currentSelection: () => string | null;
  setSelectedKey: (key: string | null) => void;
  headingRef: RefObject<HTMLHeadingElement | null>;
  /** The conversation the user left to set up a model ("new" for the new conversation). */
  modelSetupReturn: { current: string | null };
  applyToComposer: (request: ApplyRequest) => boolean;
  quoteDiff: (text: string) => void;
  addReference: (reference: ContextReference, text?: string) => boolean;
  networkActions: NetworkActions;
  /** Where the attention view stood, for coming back to it. */
  attentionReturn?: Pick<AttentionReturn, 'markReturn' | 'rememberItem'>;
}

export function useWorkspaceOperations({
  perform,
  selectConversation,
  focusComposer,
  items,
  railState,
  navigation,
  setError,
  setNotice,
  currentSelection,
  setSelectedKey,
  headingRef,
  modelSetupReturn,
  applyToComposer,
  quoteDiff,
  addReference,
  networkActions,
  attentionReturn,
}: WorkspaceOperationsInput): WorkspaceOperations {
  const { setView, setDialog, setDrawerOpen, setAttentionReturnKey, setInspectorTab, setFindBarOpen, setRailState } = navigation;
  // Read when a target opens: the operations (a context every part reads) stay the same object
  // while the list changes, so a streamed chunk does not reach every consumer.
  const currentItems = useRef(items);
  currentItems.current = items;
  return useMemo<WorkspaceOperations>(() => {
    const openSettingsView = (next: SettingsView) => {
      setView(next);
      setDrawerOpen(false);
      requestAnimationFrame(() => headingRef.current?.focus({ preventScroll: true }));
    };
    return {
      perform,
      selectConversation,
      focusComposer,
      openSettingsView,
      openDialog: setDialog,
      openAttentionTarget: (target, attentionItemKey) => {
        if (target === 'attention') {
          attentionReturn?.markReturn();
          runViewTransition(() => {
            setAttentionReturnKey(null);
            setView('attention');
            setDrawerOpen(false);
            setError('');
            setNotice('');
          }, 'attention-return');
          return;
        }
        const item = currentItems.current.find((candidate) => candidate.key === target);
        if (item) {
          attentionReturn?.rememberItem(attentionItemKey);
          runViewTransition(() => {
            selectConversation(item);
            setAttentionReturnKey(item.key);
          }, 'attention-open');
          return;
        }
        setView('attention');
        setAttentionReturnKey(null);
        setDrawerOpen(false);
        setNotice(t(UNKNOWN_ATTENTION_TARGET_TEXT));
      },
      openFindBar: () => {
        if (currentSelection() === null) return;
        setFindBarOpen(true);
        announceFindFocus();
      },
      openInspectorTab: (tab) => {
        setInspectorTab(tab);
        if (railState !== 'open') runViewTransition(() => setRailState('open'), 'rail');
      },
      openModelSetup: (issue: ModelIssue) => {
        modelSetupReturn.current = currentSelection() ?? 'new';
        setDialog(null);
        setDrawerOpen(false);
        if (issue === 'engine') openSettingsView('diagnostics');
        else openSettingsView('models');
      },
      returnFromModelSetup: () => {
        const key = modelSetupReturn.current;
        modelSetupReturn.current = null;
        setSelectedKey(key === null || key === 'new' ? null : key);
        focusComposer();
      },
      applyToComposer,
      quoteDiff,
      addReference,
      networkActions,
    };
  }, [perform, selectConversation, focusComposer, railState, setView, setDialog, setDrawerOpen, setAttentionReturnKey, setInspectorTab, setFindBarOpen, setRailState, setError, setNotice, currentSelection, setSelectedKey, headingRef, modelSetupReturn, applyToComposer, quoteDiff, addReference, networkActions, attentionReturn]);
}
