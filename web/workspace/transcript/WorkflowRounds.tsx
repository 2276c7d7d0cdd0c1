// A workflow conversation round by round: every earlier round read-only, the current round live,
// and below them the follow-up messages still waiting in the queue.
import { PencilLine } from 'lucide-react';
import { useMemo, useRef, useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Task } from '../../records/task';
import type { QueuedWorkflowMessage, Workflow, WorkflowRound } from '../../records/workflow';
import { workflowErrorText } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { apiRequest } from '../../shell/api';
import { sameItems, useLiveRead } from '../../shell/live/use-live-messages';
import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useSteady } from '../../shell/use-steady';
import { CopyButton } from '../../shell/widgets';
import { useActivityFiles } from '../workflow/use-route-files';
import { reasoningLevelLabel } from '../pickers/reasoning-levels';
import { PendingMessageEditor } from '../queue-edit/PendingMessageEditor';
import { WRITE_TIMEOUT_MS } from '../requests/send-message';
import { currentRoundRequestID, queuedWorkflowMessages, workflowRoundView } from '../records/workflow-rules';
import { searchTargetId } from '../search/highlights';
import { queuedModelName, queueRecoveryKind } from '../workflow/queue';
import { WorkflowConversation, type WorkflowConversationProps } from '../workflow/WorkflowConversation';
import { MessageAttachments } from '../messages/MessageAttachments';
import { UserMessageBody } from '../messages/UserMessageBody';

export type WorkflowRoundsProps = Omit<WorkflowConversationProps, 'historical' | 'activityFiles' | 'requestedFiles'> & {
  /** Whether queued follow-ups may be edited here. */
  canEdit?: boolean;
};

const EarlierRound = memoLocalised(WorkflowConversation);
const writeLimit = { timeoutMilliseconds: WRITE_TIMEOUT_MS };

/** The fields of the workflow that a view of an earlier round inherits. */
function inheritedFields(workflow: Workflow): unknown[] {
  return [workflow.id, workflow.title, workflow.state, workflow.version, workflow.target, workflow.messages, workflow.inputFiles, workflow.requestID, workflow.projectID, workflow.creatorID];
}

/** Views of the earlier rounds that stay the same objects while their round and the workflow's inherited fields do. */
function useRoundViews(workflow: Workflow): Workflow[] {
  const cache = useRef(new WeakMap<WorkflowRound, { basis: unknown[]; view: Workflow }>());
  const basis = inheritedFields(workflow);
  return (workflow.rounds ?? []).map((round) => {
    const known = cache.current.get(round);
    if (known && known.basis.every((value, index) => value === basis[index])) return known.view;
    const view = workflowRoundView(workflow, round);
    cache.current.set(round, { basis, view });
    return view;
  });
}

/**
 * The snapshot as earlier rounds see it: the same object while the records they read are, so a
 * reply streaming into the current round re-renders none of them.
 */
function useEarlierRoundData(data: Bootstrap, rounds: readonly Workflow[]): Bootstrap {
  const last = useRef(data);
  const ids = new Set(rounds.flatMap((round) => [round.planner, ...round.steps]).flatMap((step) => step.attempts.map((attempt) => attempt.executionID)));
  const previous = last.current;
  const ownTasks = (bootstrap: Bootstrap): Task[] => bootstrap.tasks.filter((task) => ids.has(task.id));
  const before = ownTasks(previous);
  const now = ownTasks(data);
  const same =
    previous.user === data.user &&
    previous.network === data.network &&
    previous.projects === data.projects &&
    previous.engine === data.engine &&
    before.length === now.length &&
    before.every((task, index) => task === now[index]);
  if (!same) last.current = data;
  return last.current;
}

/** The snapshot with the workflow's step tasks as streamed: this view renders at their deltas. */
function useStreamedSteps(data: Bootstrap, workflowID: string): Bootstrap {
  const steps = useMemo(() => data.tasks.filter((task) => task.collaboration?.workflowID === workflowID).map((task) => task.id), [data.tasks, workflowID]);
  const tasks = useLiveRead(
    steps,
    (live) => {
      const laid = data.tasks.map((task) => (task.collaboration?.workflowID === workflowID ? live.task(task) : task));
      return sameItems(laid, data.tasks) ? data.tasks : laid;
    },
    sameItems,
  );
  return useMemo(() => (tasks === data.tasks ? data : { ...data, tasks }), [data, tasks]);
}

export function WorkflowRounds({ canEdit = false, ...given }: WorkflowRoundsProps) {
  const props = { ...given, data: useStreamedSteps(given.data, given.value.id) };
  const { value, data, busy, perform, searchQuery = '' } = props;
  // The message as it was when the editor opened: a later snapshot must not take the edit away.
  const [editing, setEditing] = useState<QueuedWorkflowMessage | null>(null);
  const views = useRoundViews(value);
  const earlierData = useEarlierRoundData(data, views);
  const nodeName = useSteady(props.nodeName);
  const steadyPerform = useSteady(perform);
  const { files, requested } = useActivityFiles({ workflow: value });
  const queued = queuedWorkflowMessages(value);
  const recovery = queueRecoveryKind(value);
  const several = views.length > 0;
  const queueControl = (body: unknown) => void perform(() => apiRequest(apiPath`/workflows/${value.id}/messages/control`, body, writeLimit));

  return (
    <>
      {views.map((view, index) => (
        <section key={view.roundRequestID} className="workflow-round" data-round={view.roundRequestID}>
          <p className="workflow-round-divider">{t('第 {{count}} 轮', { count: index + 1 })}</p>
          <EarlierRound
            value={view}
            data={earlierData}
            busy={busy}
            perform={steadyPerform}
            nodeName={nodeName}
            navigateDiagnostics={props.navigateDiagnostics}
            historical
            searchMatch={props.searchMatch}
            searchRevision={props.searchRevision}
            searchQuery={searchQuery}
            reuse={props.reuse}
            connected={props.connected}
            onCaptureKnowledge={props.onCaptureKnowledge}
            onOpenKnowledgeReads={props.onOpenKnowledgeReads}
          />
        </section>
      ))}
      <section key={currentRoundRequestID(value)} className="workflow-round" data-round={currentRoundRequestID(value)}>
        {several ? <p className="workflow-round-divider">{t('第 {{count}} 轮', { count: views.length + 1 })}</p> : null}
        <WorkflowConversation {...props} activityFiles={files} requestedFiles={requested} />
      </section>
      {queued.length > 0 ? (
        <section className="workflow-message-queue" aria-label={t('待执行消息')}>
          {value.queueError ? (
            <p className="workflow-error" role="alert">
              {workflowErrorText(value.queueError)}
            </p>
          ) : null}
          {recovery === 'stopping' ? (
            <p className="workflow-message-recovery" role="status">
              {t('正在确认停止')}
            </p>
          ) : recovery === 'retry' ? (
            <p className="workflow-message-recovery">
              <button type="button" disabled={busy} onClick={() => queueControl({ action: 'resume' })}>
                {t('重试')}
              </button>
            </p>
          ) : null}
          {queued.map((message, index) => (
            <article
              key={message.requestID}
              className="chat-message user workflow-queue-message"
              data-search-target={searchTargetId({ kind: 'queued', messageID: message.requestID })}
            >
              <UserMessageBody text={message.text} searchQuery={searchQuery} />
              <p className="workflow-queue-model">
                {t('本机执行模型：{{model}}', { model: queuedModelName(message, data.engine.models) })}
                {message.reasoningEffort ? ` · ${t('思考：{{level}}', { level: reasoningLevelLabel(message.reasoningEffort) })}` : null}
              </p>
              <MessageAttachments files={message.inputFiles} />
              <footer className="workflow-queue-footer">
                <span className="workflow-queue-position">{t('排队第 {{count}} 条', { count: index + 1 })}</span>
                <CopyButton text={message.text} label={t('复制这条消息')} iconOnly />
                {canEdit ? (
                  <button type="button" className="message-reuse-button has-label" disabled={busy} onClick={() => setEditing(message)}>
                    <PencilLine size={13} aria-hidden /> {t('编辑待执行消息')}
                  </button>
                ) : null}
                <button type="button" disabled={busy} onClick={() => queueControl({ action: 'cancel', requestID: message.requestID })}>
                  {t('取消排队')}
                </button>
              </footer>
            </article>
          ))}
        </section>
      ) : null}
      {editing ? (
        // A saved edit reloads the snapshot through the busy gate, so the queue shows the new text.
        <PendingMessageEditor workflowID={value.id} message={editing} onSaved={() => void perform(async () => undefined)} close={() => setEditing(null)} />
      ) : null}
    </>
  );
}
