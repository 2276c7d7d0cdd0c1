// The operations the workspace hands to its parts: navigation between the conversation and the
// settings views, the dialog slot, the attention targets, the inspector and the model set-up road.
// Later pages fill the views and dialogs these open.
import { type RefObject, useMemo, useRef } from 'react';

import { runViewTransition } from '../../shell/view-transition';
import type { HistoryControl } from './history-control';
import type { ConversationItem } from '../records/conversation-items';
import type { AttentionReturn } from './use-attention-return';
import type { NetworkActions } from '../requests/network-actions';
import type { BusyGate } from '../requests/use-perform';
import type { WorkspaceNavigation } from './use-workspace-navigation';
import type { WorkspaceOperations } from './workspace-operations';
import { announceFindFocus } from '../view/find-focus';
import type { ModelIssue, SettingsView } from '../view/workspace-view';

export const UNKNOWN_ATTENTION_TARGET_TEXT = '该通知对应的任务暂未出现在当前列表，请刷新待办。';

export interface WorkspaceOperationsInput {
  nav: Pick<WorkspaceNavigation, 'selection' | 'view' | 'layout' | 'dialogs' | 'search' | 'selectConversation' | 'openSelection' | 'openConversation' | 'focusComposer' | 'showConversation'>;
  gate: Pick<BusyGate, 'perform' | 'setError' | 'setNotice'>;
  items: readonly ConversationItem[];
  /** Text the other parts put into the shown draft. */
  composer: Pick<WorkspaceOperations, 'applyToComposer' | 'quoteDiff' | 'addReference'>;
  networkActions: NetworkActions;
  /** Where the attention view stood, for coming back to it. */
  attentionReturn?: Pick<AttentionReturn, 'markReturn' | 'rememberItem'>;
  /** The history list, which shows a conversation opened from the attention view. */
  history?: RefObject<HistoryControl | null>;
}

export function useWorkspaceOperations({ nav, gate, items, composer, networkActions, attentionReturn, history }: WorkspaceOperationsInput): WorkspaceOperations {
  const { perform, setError, setNotice } = gate;
  const { selectConversation, openSelection, openConversation, focusComposer, showConversation } = nav;
  const { currentSelection, setSelectedKey } = nav.selection;
  const { setView, setAttentionReturnKey, setDiagnosticsTarget, modelSetupReturn } = nav.view;
  const headingRef = nav.view.refs.heading;
  const { setDrawerOpen, setInspectorTab, setRailState, railState } = nav.layout;
  const { setDialog } = nav.dialogs;
  const { openFind } = nav.search;
  const { applyToComposer, quoteDiff, addReference } = composer;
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
    // Every road to the diagnostics names its device (null for this one), so none shows the
    // device some earlier road chose.
    const openDiagnostics = (nodeID: string | null) => {
      setDiagnosticsTarget(nodeID);
      openSettingsView('diagnostics');
    };
    return {
      perform,
      selectConversation,
      openConversation,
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
          openConversation(item, {
            // Shown in the full list, its folder unfolded and its row scrolled into view.
            alongside: () => {
              history?.current?.clear();
              setAttentionReturnKey(item.key);
              history?.current?.reveal(item.key);
            },
            viewTransition: 'attention-open',
          });
          return;
        }
        setView('attention');
        setAttentionReturnKey(null);
        setDrawerOpen(false);
        setNotice(UNKNOWN_ATTENTION_TARGET_TEXT);
      },
      openFindBar: () => {
        if (currentSelection() === null) return;
        openFind();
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
        if (issue === 'engine') openDiagnostics(null);
        else openSettingsView('models');
      },
      openDiagnostics,
      navigateDiagnostics: (target, nodeID) => {
        if (target === 'queue') setDialog('queue');
        else if (target === 'diagnostics') openDiagnostics(nodeID ?? null);
        else openSettingsView(target);
      },
      returnFromModelSetup: () => {
        const key = modelSetupReturn.current;
        modelSetupReturn.current = null;
        openSelection(
          (opening) => {
            setSelectedKey(key === null || key === 'new' ? null : key, opening);
            showConversation();
          },
          { shown: focusComposer },
        );
      },
      applyToComposer,
      quoteDiff,
      addReference,
      networkActions,
    };
  }, [perform, selectConversation, openSelection, openConversation, focusComposer, showConversation, railState, setView, setDiagnosticsTarget, history, setDialog, setDrawerOpen, setAttentionReturnKey, setInspectorTab, openFind, setRailState, setError, setNotice, currentSelection, setSelectedKey, headingRef, modelSetupReturn, applyToComposer, quoteDiff, addReference, networkActions, attentionReturn]);
}
