// The composer's submit: checks that a send is allowed now, then runs the road of the selected
// conversation inside the busy gate with the composer's current choices.
import { type FormEvent, useCallback, useRef, useState } from 'react';

import type { ExecutionPolicy, User } from '../../records/bootstrap';
import { apiRequest } from '../../shell/api';
import { t } from '../../shell/messages';
import { attachmentsReady } from '../drafts/attachment-descriptor';
import { draftLength } from '../drafts/draft-edits';
import type { ConversationDraft } from '../drafts/draft-model';
import type { DraftStoreHandle } from '../drafts/use-draft-store';
import type { ConversationItem } from '../records/conversation-items';
import { deliverMessage, sendAllowed } from './send-message';
import type { StopPhase } from './stop-control';
import type { BusyGate } from './use-perform';

export interface SendMessageInput {
  drafts: DraftStoreHandle;
  draftKey: string;
  /** The conversation written to, and the synchronous mirror read once the answer arrives. */
  conversation: {
    selected: ConversationItem | undefined;
    selectedKey: string | null;
    currentSelection: () => string | null;
    /** Shows the conversation a first message created. */
    selectKey: (key: string) => void;
  };
  sender: { user: User; localNodeID: string | undefined; executionPolicy: Pick<ExecutionPolicy, 'approvalMode'> };
  access: { canWrite: boolean; queueEntryState: string | undefined; stopPhase: StopPhase | null };
  gate: Pick<BusyGate, 'isLocked' | 'perform'>;
  pollNodeQueue: () => void;
  /** Whether the draft may go out without a usable model, whether it may run elsewhere instead, and the dialog that says so. */
  guide: { of: (draft: ConversationDraft) => { required: boolean; canSchedule: boolean }; open: () => void };
}

export interface SendOptions {
  /** Sent from the model guide: new work without a model here runs on another device. */
  schedule?: boolean;
}

export type SendMessage = (event?: FormEvent, options?: SendOptions) => Promise<void>;

export function useSendMessage(input: SendMessageInput): { sendMessage: SendMessage; sent: number } {
  // Counts the sends that asked the transcript to follow the newest message.
  const [sent, setSent] = useState(0);
  const latest = useRef(input);
  latest.current = input;

  const sendMessage = useCallback<SendMessage>(async (event, options) => {
    event?.preventDefault();
    const { drafts: draftStore, draftKey, conversation, sender, access, gate, guide: modelGuide } = latest.current;
    const { selected } = conversation;
    const current = draftStore.readDraft(draftKey);
    const allowed = sendAllowed({
      textBlank: current.text.trim() === '',
      busy: gate.isLocked(),
      stopPhase: access.stopPhase,
      canWrite: access.canWrite,
      overLimit: draftLength(current, conversation.selectedKey !== null).overLimit,
      needsReadyAttachments: !selected || Boolean(selected.workflow),
      attachmentsReady: attachmentsReady(current.files),
    });
    if (!allowed) return;
    const guide = modelGuide.of(current);
    if (guide.required && !(options?.schedule && guide.canSchedule)) {
      modelGuide.open();
      return;
    }
    const { choices } = draftStore;
    const approvalMode = choices.approvalChoice === 'default' ? String(sender.executionPolicy.approvalMode ?? 'ask') : choices.approvalChoice;
    const target = current.routing.kind === 'workflow' ? current.routing.target : ({ mode: 'automatic' } as const);
    await gate.perform(() =>
      deliverMessage(
        { api: apiRequest, translate: (text) => t(text) },
        {
          draftKey,
          subject: selected,
          user: sender.user,
          localNodeID: sender.localNodeID,
          choices: {
            projectID: choices.projectID,
            model: choices.model,
            reasoningEffort: choices.reasoningEffort,
            approvalMode,
            criteria: choices.criteria,
            target,
          },
          queueEntryState: access.queueEntryState,
          readDraft: () => draftStore.readDraft(draftKey),
          storeDraft: (next) => draftStore.storeDraft(draftKey, next),
          resetDraftAfterSend: draftStore.resetAfterSend,
          clearComposedParts: draftStore.clearComposedParts,
          currentSelection: conversation.currentSelection,
          selectConversation: conversation.selectKey,
          followLatest: () => setSent((count) => count + 1),
          pollNodeQueue: latest.current.pollNodeQueue,
        },
      ),
    );
  }, []);
  return { sendMessage, sent };
}
