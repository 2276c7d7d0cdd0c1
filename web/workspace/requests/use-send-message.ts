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

export interface SendMessageInput {
  draftStore: DraftStoreHandle;
  draftKey: string;
  selected: ConversationItem | undefined;
  selectedKey: string | null;
  user: User;
  localNodeID: string | undefined;
  executionPolicy: Pick<ExecutionPolicy, 'approvalMode'>;
  stopPhase: StopPhase | null;
  canWrite: boolean;
  queueEntryState: string | undefined;
  isLocked: () => boolean;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  currentSelection: () => string | null;
  selectKey: (key: string) => void;
  pollNodeQueue: () => void;
  /** Whether the draft may go out without a usable model, and whether it may run elsewhere instead. */
  modelGuide: (draft: ConversationDraft) => { required: boolean; canSchedule: boolean };
  openModelGuide: () => void;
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
    const now = latest.current;
    const { draftStore, draftKey, selected } = now;
    const current = draftStore.readDraft(draftKey);
    const allowed = sendAllowed({
      textBlank: current.text.trim() === '',
      busy: now.isLocked(),
      stopPhase: now.stopPhase,
      canWrite: now.canWrite,
      overLimit: draftLength(current, now.selectedKey !== null).overLimit,
      needsReadyAttachments: !selected || Boolean(selected.workflow),
      attachmentsReady: attachmentsReady(current.files),
    });
    if (!allowed) return;
    const guide = now.modelGuide(current);
    if (guide.required && !(options?.schedule && guide.canSchedule)) {
      now.openModelGuide();
      return;
    }
    const { choices } = draftStore;
    const approvalMode = choices.approvalChoice === 'default' ? String(now.executionPolicy.approvalMode ?? 'ask') : choices.approvalChoice;
    const target = current.routing.kind === 'workflow' ? current.routing.target : ({ mode: 'automatic' } as const);
    await now.perform(() =>
      deliverMessage(
        { api: apiRequest, translate: (text) => t(text) },
        {
          draftKey,
          subject: selected,
          user: now.user,
          localNodeID: now.localNodeID,
          choices: {
            projectID: choices.projectID,
            model: choices.model,
            reasoningEffort: choices.reasoningEffort,
            approvalMode,
            criteria: choices.criteria,
            target,
          },
          queueEntryState: now.queueEntryState,
          readDraft: () => draftStore.readDraft(draftKey),
          storeDraft: (next) => draftStore.storeDraft(draftKey, next),
          resetDraftAfterSend: draftStore.resetAfterSend,
          clearComposedParts: draftStore.clearComposedParts,
          currentSelection: now.currentSelection,
          selectConversation: now.selectKey,
          followLatest: () => setSent((count) => count + 1),
          pollNodeQueue: now.pollNodeQueue,
        },
      ),
    );
  }, []);
  return { sendMessage, sent };
}
