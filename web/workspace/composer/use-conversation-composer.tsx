// The composer of the shown conversation as the chat area draws it: sending, stopping, the model
// guide, the pickers and the completion menus, put together from the selection, the busy gate and
// what the selected conversation allows.
import type { ReactNode } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Node } from '../../records/network';
import type { ConversationDraft } from '../drafts/draft-model';
import type { DraftStoreHandle } from '../drafts/use-draft-store';
import type { WorkspaceNavigation } from '../operations/use-workspace-navigation';
import type { WorkspaceOperations } from '../operations/workspace-operations';
import { modelGuide } from '../pickers/model-guide';
import type { BusyGate } from '../requests/use-perform';
import { useSendMessage } from '../requests/use-send-message';
import { type StopControlState, useStopControl } from '../requests/use-stop-control';
import type { StoredDraftComposerProps } from './StoredDraftComposer';
import { useComposerChoices } from './use-composer-choices';
import type { ComposerWrites } from './use-composer-writes';

/** What the selected conversation allows the user. */
export interface ConversationAccess {
  canWrite: boolean;
  rejected: boolean;
  queueEntryState: string | undefined;
}

export interface ConversationComposerInput {
  data: Bootstrap;
  drafts: DraftStoreHandle;
  writes: ComposerWrites;
  nav: Pick<WorkspaceNavigation, 'selection' | 'dialogs' | 'focusComposer' | 'selectKey' | 'textareaRef'>;
  gate: BusyGate;
  access: ConversationAccess;
  operations: Pick<WorkspaceOperations, 'openModelSetup' | 'openInspectorTab'>;
  /** What the completion menus offer, and the queue a send asks again. */
  surroundings: {
    connected: boolean;
    peers: readonly Node[];
    scopeKey: string;
    project: { id: string; name: string } | null;
    workbenchAvailable: boolean;
    pollNodeQueue: () => void;
  };
}

export interface ConversationComposer {
  props: StoredDraftComposerProps;
  /** Counts the sends, for the transcript to follow the newest message. */
  sent: number;
  stop: StopControlState;
  /** The conversation settings and the model guide. */
  dialogs: ReactNode;
}

export function useConversationComposer(input: ConversationComposerInput): ConversationComposer {
  const { data, drafts, writes, nav, gate, access, operations, surroundings } = input;
  const { user } = data;
  const localNodeID = data.network.local?.id;
  const { selected, selectedKey, currentSelection, generation } = nav.selection;
  const { canWrite } = access;
  const stop = useStopControl({ subject: selected, user, busy: gate.busy, isLocked: gate.isLocked, perform: gate.perform, setError: gate.setError });
  const guideOf = (draft: ConversationDraft) =>
    modelGuide({ engine: data.engine, user, localNodeID, policyModel: data.executionPolicy.model, subject: selected, chosenModel: drafts.choices.model }, draft, canWrite);

  const { sendMessage, sent } = useSendMessage({
    drafts,
    draftKey: writes.draftKey,
    conversation: { selected, selectedKey, currentSelection, selectKey: nav.selectKey },
    sender: { user, localNodeID, executionPolicy: data.executionPolicy },
    access: { canWrite, queueEntryState: access.queueEntryState, stopPhase: stop.phase },
    gate,
    pollNodeQueue: surroundings.pollNodeQueue,
    guide: { of: guideOf, open: () => nav.dialogs.setDialog('model-guide') },
  });
  const choices = useComposerChoices({ data, peers: surroundings.peers, drafts, writes, nav, busy: gate.busy, canWrite, guideOf, operations, sendMessage });

  const props: StoredDraftComposerProps = {
    drafts,
    draftKey: writes.draftKey,
    policyLevel: data.executionPolicy.reasoningEffort ?? null,
    subject: selected,
    selected: selectedKey !== null,
    canWrite,
    rejected: access.rejected,
    busy: gate.busy,
    stopControl: stop.control,
    stopPhase: stop.phase,
    sendMode: drafts.choices.sendMode,
    selection: generation,
    mentionReset: writes.apply.applied,
    modelGuideRequired: choices.modelGuideRequired,
    choices: choices.choices,
    targetChip: choices.targetChip,
    modelNote: choices.modelNote,
    saveFailed: drafts.saveFailed,
    textareaRef: nav.textareaRef,
    onEdit: writes.editDraft,
    onChangeFiles: (update) => drafts.updateFiles(writes.draftKey, update),
    onSubmit: sendMessage,
    onStop: stop.stop,
    onRemoveReference: writes.removeReference,
    completion: {
      scopeKey: surroundings.scopeKey,
      owner: user.owner,
      peers: surroundings.peers,
      localNodeID,
      connected: surroundings.connected,
      project: surroundings.project,
      workbenchAvailable: surroundings.workbenchAvailable,
      addReference: writes.apply.addReferenceToDraft,
      setNotice: gate.setNotice,
      runSlashAction: (action) => {
        if (action === 'topology') operations.openInspectorTab('topology');
        else if (action === 'diff') operations.openInspectorTab('artifacts');
        else if (action === 'templates') nav.dialogs.setDialog('templates');
        else writes.routing.setTargetMode(null);
      },
    },
  };
  return { props, sent, stop, dialogs: choices.dialogs };
}
