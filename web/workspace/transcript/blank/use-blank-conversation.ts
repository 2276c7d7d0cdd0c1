// The start page's props from the workspace's state: the devices, folders and model of the new
// conversation, its routing target, the quick start's dismissal and the operations behind them.
import type { Bootstrap } from '../../../records/bootstrap';
import type { Node } from '../../../records/network';
import type { ApplyRequest } from '../../drafts/draft-edits';
import { NEW_DRAFT_KEY } from '../../drafts/draft-model';
import type { DraftStoreHandle } from '../../drafts/use-draft-store';
import type { RouteMode } from '../../mounts/mount-props';
import type { WorkspaceDialogs } from '../../operations/use-workspace-dialogs';
import type { BlankConversationProps } from '../BlankConversation';
import { useOnboarding } from './use-onboarding';
import type { NoticeSetter } from '../../requests/use-perform';

export const STARTER_REFUSED_TEXT = '未能填入示例，请先检查草稿长度后重试。';

export interface BlankConversationInput {
  data: Bootstrap;
  connected: boolean;
  disabled: boolean;
  onboardingScope: string;
  peers: readonly Node[];
  drafts: Pick<DraftStoreHandle, 'choices' | 'updateChoices' | 'readDraft'>;
  routeTarget: { targetNodeID: string | null; targetMode: RouteMode };
  routeToNode: (node: Node | null, mode?: RouteMode | null) => void;
  dialogs: Pick<WorkspaceDialogs, 'setDialog' | 'setModelConnections'>;
  applyToComposer: (request: ApplyRequest) => boolean;
  setNotice: NoticeSetter;
  manageDevices: () => void;
}

export function useBlankConversation(input: BlankConversationInput): BlankConversationProps {
  const { data, drafts, dialogs } = input;
  const owner = data.user.owner;
  const onboarding = useOnboarding({ scopeKey: input.onboardingScope, owner, engineReady: data.engine.ready, connected: input.connected });
  const model = drafts.choices.model;
  const modelName = model ? (data.engine.models.find((entry) => entry.id === model)?.name ?? model) : '';
  return {
    owner,
    connected: input.connected,
    disabled: input.disabled,
    local: data.network.local ?? null,
    peers: input.peers,
    projects: data.projects,
    projectID: drafts.choices.projectID,
    engine: data.engine,
    modelName,
    ...input.routeTarget,
    onboardingDismissed: onboarding.dismissed,
    onDismissOnboarding: onboarding.dismiss,
    // The onboarding variant starts on the form when there is no model to use yet.
    onOpenConnections: () => dialogs.setModelConnections({ onboarding: data.engine.models.length === 0 }),
    onSelectProject: (projectID) => drafts.updateChoices({ projectID }),
    onAddFolder: () => dialogs.setDialog('folder'),
    onChooseStarter: (text) => {
      const draft = drafts.readDraft(NEW_DRAFT_KEY);
      const request: ApplyRequest = { text, mode: 'reuse', placement: 'append', expectedDraft: { text: draft.text, requestID: draft.requestID } };
      if (!input.applyToComposer(request)) input.setNotice(STARTER_REFUSED_TEXT);
    },
    onRouteNode: input.routeToNode,
    onManageDevices: input.manageDevices,
  };
}
