// Every write into the shown draft from outside the text box: text other parts put there, the
// routing of a new conversation, a patch from the pickers and a reference removed from its chip.
import { useCallback } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import { APPLY_FAILURE_TEXTS, type DraftPatch } from '../drafts/draft-edits';
import { type ContextReference, NEW_DRAFT_KEY, draftHasContent } from '../drafts/draft-model';
import type { DraftStoreHandle } from '../drafts/use-draft-store';
import type { WorkspaceNavigation } from '../operations/use-workspace-navigation';
import { type RoutingOperations, useRouting } from '../pickers/use-routing';
import type { BusyGate } from '../requests/use-perform';
import { useComposerApply } from './use-composer-apply';

export interface ComposerWritesInput {
  data: Pick<Bootstrap, 'network' | 'user' | 'executionPolicy' | 'projects'>;
  drafts: DraftStoreHandle;
  nav: Pick<WorkspaceNavigation, 'selection' | 'view' | 'dialogs' | 'focusComposer'>;
  gate: Pick<BusyGate, 'busy' | 'isLocked' | 'setNotice'>;
  canWrite: boolean;
}

export interface ComposerWrites {
  /** The draft shown: the selected conversation's, else the new conversation's. */
  draftKey: string;
  apply: ReturnType<typeof useComposerApply>;
  routing: RoutingOperations;
  editDraft: (patch: DraftPatch) => void;
  removeReference: (reference: ContextReference) => void;
  /** A model just connected becomes the choice of an untouched new conversation. */
  offerConnectedModel: (modelID: string | undefined) => void;
}

export function useComposerWrites({ data, drafts, nav, gate, canWrite }: ComposerWritesInput): ComposerWrites {
  const { selectedKey, currentSelection } = nav.selection;
  const { focusComposer } = nav;
  const { setNotice, isLocked } = gate;
  const draftKey = selectedKey ?? NEW_DRAFT_KEY;
  const apply = useComposerApply({
    draftStore: drafts,
    draftKey,
    selectedKey,
    canWrite,
    busy: gate.busy,
    isLocked,
    currentSelection,
    focusComposer,
    showChat: nav.view.showChat,
    closeProjectFiles: () => nav.dialogs.setProjectFilesOpen(false),
    setNotice,
  });
  const routing = useRouting({
    drafts,
    network: data.network,
    owner: data.user.owner,
    selectedKey,
    isLocked,
    defaultProjectID: data.executionPolicy.projectID || String(data.projects[0]?.id ?? ''),
  });
  const editDraft = useCallback(
    (patch: DraftPatch) => {
      const refused = drafts.editDraft(draftKey, draftKey === NEW_DRAFT_KEY ? routing.withTextSync(patch) : patch);
      if (refused) setNotice(APPLY_FAILURE_TEXTS['too-long'], { length: refused.length, limit: refused.limit });
    },
    [drafts, draftKey, setNotice, routing],
  );
  const removeReference = useCallback(
    (reference: ContextReference) => {
      const current = drafts.readDraft(draftKey);
      drafts.editDraft(draftKey, { references: (current.references ?? []).filter((entry) => entry.id !== reference.id) });
      focusComposer();
    },
    [drafts, draftKey, focusComposer],
  );
  const offerConnectedModel = (modelID: string | undefined) => {
    if (modelID && currentSelection() === null && !draftHasContent(drafts.readDraft(NEW_DRAFT_KEY))) {
      drafts.editDraft(NEW_DRAFT_KEY, { model: modelID, reasoningEffort: null });
    }
  };
  return { draftKey, apply, routing, editDraft, removeReference, offerConnectedModel };
}
