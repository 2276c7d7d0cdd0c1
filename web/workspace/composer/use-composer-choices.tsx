// The composer's choices as the workspace hands them over: the pickers of a new or continuing
// conversation, the routing chip, the model note, and the two dialogs they open (the conversation
// settings and the model guide that a send opens when no usable model is chosen).
import { type ReactNode, useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Node } from '../../records/network';
import { type ConversationDraft, NEW_DRAFT_KEY } from '../drafts/draft-model';
import { type DraftStoreHandle, useStoredDraft } from '../drafts/use-draft-store';
import { nodeLabel } from '../records/node-name';
import type { SendMessage } from '../requests/use-send-message';
import type { WorkspaceNavigation } from '../operations/use-workspace-navigation';
import type { WorkspaceOperations } from '../operations/workspace-operations';
import { ComposerSettingsDialog } from '../pickers/ComposerSettingsDialog';
import { ModelChoices, NewConversationChoices } from '../pickers/ComposerChoices';
import type { ModelGuide } from '../pickers/model-guide';
import { ModelGuideDialog } from '../pickers/ModelGuideDialog';
import { ModelNote } from '../pickers/ModelNote';
import { RoutingChip } from '../pickers/RoutingChip';
import { draftTarget, workStaysHere } from '../pickers/routing';
import type { ComposerWrites } from './use-composer-writes';

export interface ComposerChoicesInput {
  data: Bootstrap;
  peers: readonly Node[];
  drafts: DraftStoreHandle;
  writes: Pick<ComposerWrites, 'draftKey' | 'routing' | 'editDraft'>;
  nav: Pick<WorkspaceNavigation, 'selection' | 'dialogs' | 'focusComposer'>;
  busy: boolean;
  canWrite: boolean;
  guideOf: (draft: ConversationDraft) => ModelGuide;
  operations: Pick<WorkspaceOperations, 'openModelSetup'>;
  sendMessage: SendMessage;
}

export interface ComposerChoicesView {
  choices: (draft: ConversationDraft) => ReactNode;
  targetChip: (draft: ConversationDraft) => ReactNode;
  modelNote: (draft: ConversationDraft) => ReactNode;
  modelGuideRequired: (draft: ConversationDraft) => boolean;
  dialogs: ReactNode;
}

/** How a target device is named: its label while it is this device or a trusted peer, else the kept name and a short id. */
export function targetLabel(draft: Pick<ConversationDraft, 'routing'>, known: readonly Node[]): { label: string; known: boolean } {
  const target = draftTarget(draft.routing);
  if (target.mode === 'automatic') return { label: '', known: true };
  const node = known.find((candidate) => candidate.id === target.nodeID);
  if (node) return { label: nodeLabel(node), known: true };
  const name = draft.routing.kind === 'workflow' ? (draft.routing.name ?? '') : '';
  return { label: `${name} · ${target.nodeID.slice(0, 6)}`, known: false };
}

function SettingsDialog({ input, known, close }: { input: ComposerChoicesInput; known: readonly Node[]; close: () => void }) {
  const { drafts, data } = input;
  const { routing } = input.writes;
  const draft = useStoredDraft(drafts, NEW_DRAFT_KEY);
  const target = draftTarget(draft.routing);
  const label = targetLabel(draft, known);
  return (
    <ComposerSettingsDialog
      target={target}
      targetLabel={label.label}
      targetKnown={label.known}
      staysHere={workStaysHere(target, data.network.local?.id)}
      owner={data.user.owner}
      approvalChoice={drafts.choices.approvalChoice}
      policyApprovalMode={data.executionPolicy.approvalMode}
      criteria={drafts.choices.criteria}
      setTargetMode={routing.setTargetMode}
      setExecutionLocation={routing.setExecutionLocation}
      setApprovalChoice={(approvalChoice) => drafts.updateChoices({ approvalChoice })}
      setCriteria={(criteria) => drafts.updateChoices({ criteria })}
      close={close}
    />
  );
}

export function useComposerChoices(input: ComposerChoicesInput): ComposerChoicesView {
  const { data, drafts, guideOf, busy, nav, writes } = input;
  // Every selection of a conversation closes the conversation settings: they are open for the
  // selection they were opened in, so the render that selects closes them, with no render of its own.
  const { generation } = nav.selection;
  const [openIn, setOpenIn] = useState<number | null>(null);
  const settingsOpen = openIn === generation;
  const setSettingsOpen = (open: boolean) => setOpenIn(open ? generation : null);
  const selected = nav.selection.selectedKey !== null;
  const { dialog, setDialog } = nav.dialogs;
  const owner = data.user.owner;
  const localNodeID = data.network.local?.id;
  const known = data.network.local ? [data.network.local, ...input.peers] : input.peers;
  const settingsShown = settingsOpen && !selected;
  const closeSettings = () => {
    setSettingsOpen(false);
    nav.focusComposer();
  };
  const modelPickers = {
    engine: data.engine,
    owner,
    setup: input.operations.openModelSetup,
    manage: owner ? () => nav.dialogs.setModelConnections({ onboarding: false }) : undefined,
  };

  const choices = (draft: ConversationDraft): ReactNode => {
    if (selected) {
      const guide = guideOf(draft);
      if (!guide.continuing) return null;
      return (
        <ModelChoices
          {...modelPickers}
          model={guide.modelInUse}
          level={draft.reasoningEffort ?? null}
          disabled={busy || !input.canWrite || guide.waitingForTask}
          chooseModel={(model) => writes.editDraft({ model })}
          chooseLevel={(reasoningEffort) => writes.editDraft({ reasoningEffort })}
        />
      );
    }
    return (
      <NewConversationChoices
        staysHere={workStaysHere(draftTarget(draft.routing), localNodeID)}
        folder={{
          projects: data.projects.map((project) => ({ id: String(project.id ?? ''), name: String(project.name ?? '') })),
          value: drafts.choices.projectID,
          choose: (projectID) => drafts.updateChoices({ projectID }),
          addFolder: () => setDialog('folder'),
        }}
        models={{
          ...modelPickers,
          model: drafts.choices.model,
          level: drafts.choices.reasoningEffort,
          chooseModel: (model) => drafts.updateChoices({ model, reasoningEffort: null }),
          chooseLevel: (reasoningEffort) => drafts.updateChoices({ reasoningEffort }),
        }}
        busy={busy}
        settingsOpen={settingsShown}
        openSettings={() => setSettingsOpen(true)}
      />
    );
  };

  const targetChip = (draft: ConversationDraft): ReactNode => {
    const target = draftTarget(draft.routing);
    if (selected || !owner || target.mode === 'automatic') return null;
    return (
      <RoutingChip
        mode={target.mode}
        nodeID={target.nodeID}
        label={targetLabel(draft, known).label}
        disabled={busy}
        openSettings={() => setSettingsOpen(true)}
        clear={() => {
          writes.routing.setTargetMode(null);
          nav.focusComposer();
        }}
      />
    );
  };

  const closeGuide = () => {
    setDialog(null);
    nav.focusComposer();
  };
  const guide = dialog === 'model-guide' ? guideOf(drafts.readDraft(writes.draftKey)) : null;
  const dialogs = (
    <>
      {settingsShown ? <SettingsDialog input={input} known={known} close={closeSettings} /> : null}
      {guide ? (
        <ModelGuideDialog
          issue={guide.issue}
          owner={owner}
          canSchedule={guide.canSchedule}
          busy={busy}
          close={closeGuide}
          schedule={() => {
            setDialog(null);
            void input.sendMessage(undefined, { schedule: true });
          }}
          chooseModel={() => {
            setDialog(null);
            requestAnimationFrame(() => {
              const trigger = document.querySelector<HTMLButtonElement>('.conversation-composer .model-picker-trigger');
              trigger?.focus();
              trigger?.click();
            });
          }}
          setup={input.operations.openModelSetup}
        />
      ) : null}
    </>
  );

  return {
    choices,
    targetChip,
    modelNote: (draft) => <ModelNote note={guideOf(draft).note} />,
    modelGuideRequired: (draft) => guideOf(draft).required,
    dialogs,
  };
}
