// One round of a planned workflow in the transcript: the request, the activity line with its
// journey map and the selected step, the requests executions wait on, the newest text of running
// steps, the overview, the queue confirmation and the editor of a step that has not started.
import { useCallback, useEffect, useId, useMemo, useRef, useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Workflow, WorkflowStep } from '../../records/workflow';
import { isWorkflowFinished } from '../../records/workflow';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import { useSteady, useSteadyOptional } from '../../shell/use-steady';
import { Button, CopyButton } from '../../shell/widgets';
import { ActivitySummary } from '../journey/ActivitySummary';
import { useWorkflowRoundActivity } from './conversation-activity';
import type { JourneyStage } from '../journey/journey';
import { JourneyTrail } from '../journey/JourneyTrail';
import { ReadingAnchor } from '../journey/ReadingAnchor';
import type { FileRoute, RouteFilesState } from '../journey/transfers';
import { MarkdownMessage } from '../markdown/LazyMarkdownMessage';
import { useWorkspaceMounts } from '../mounts/mounts';
import { WRITE_TIMEOUT_MS } from '../requests/send-message';
import { currentRoundRequestID, lastAttempt, workflowStepsAllRounds } from '../records/workflow-rules';
import { HighlightedText, searchTargetId } from '../search/highlights';
import type { CaptureKnowledge } from '../messages/capture-source';
import { ExecutionRequests } from '../messages/ExecutionRequests';
import { MessageAttachments } from '../messages/MessageAttachments';
import { MessageReuseActions, type MessageReuseActionsProps } from '../messages/MessageReuseActions';
import { UserMessageBody } from '../messages/UserMessageBody';
import { currentStepExecutions, executionsAwaitingReply, liveExecutionTexts } from './step-executions';
import { WorkflowOverview } from './WorkflowOverview';
import type { RecoveryView } from './WorkflowRecovery';
import { type StepDraft, WorkflowStepEditor } from './WorkflowStepEditor';
import { WorkflowStepDetail } from './WorkflowStepDetail';
import './workflow.css';
import { knowledgeReadSources, selectedStepAttempt, type StepSelection } from './workflow-view';
import { lazyView } from '../../shell/lazy-view';

const KnowledgeReadsSection = lazyView(() => import('./KnowledgeReadsSection').then((module) => module.KnowledgeReadsSection), 'none');

export interface WorkflowSearchMatch {
  id: string;
  revision: number;
}

export interface WorkflowConversationProps {
  value: Workflow;
  data: Bootstrap;
  busy: boolean;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  nodeName: (id: string) => string;
  navigateDiagnostics?: (view: RecoveryView, nodeID?: string) => void;
  historical?: boolean;
  searchMatch?: WorkflowSearchMatch | null;
  searchRevision?: number;
  searchQuery?: string;
  reuse?: Omit<MessageReuseActionsProps, 'text'>;
  stopControl?: { confirming: boolean; stop: () => void };
  activityFiles?: readonly RouteFilesState[];
  requestedFiles?: readonly FileRoute[];
  connected?: boolean;
  onCaptureKnowledge?: CaptureKnowledge;
  onOpenKnowledgeReads?: () => void;
}

const noFiles: readonly RouteFilesState[] = [];
const noRoutes: readonly FileRoute[] = [];
const writeLimit = { timeoutMilliseconds: WRITE_TIMEOUT_MS };

function parseTarget(id: string): { kind: string; roundID: string; stepID: string; attempt: number } | null {
  try {
    const parsed: unknown = JSON.parse(id);
    if (!Array.isArray(parsed)) return null;
    const [kind, roundID, stepID, attempt] = parsed as unknown[];
    return { kind: String(kind), roundID: String(roundID), stepID: String(stepID), attempt: Number(attempt) || 0 };
  } catch {
    return null;
  }
}

function roundAttachments(value: Workflow, roundID: string) {
  if (!value.roundRequestID || value.roundRequestID === value.requestID) return value.inputFiles;
  return value.messages.find((message) => message.requestID === roundID)?.inputFiles ?? [];
}

export function WorkflowConversation(props: WorkflowConversationProps) {
  const { value, data, busy, perform, nodeName, historical = false, searchQuery = '', connected = true } = props;
  const activityFiles = props.activityFiles ?? noFiles;
  const requestedFiles = props.requestedFiles ?? noRoutes;
  const [expanded, setExpanded] = useState(false);
  const [selected, setSelected] = useState<StepSelection | null>(null);
  const [scrollPending, setScrollPending] = useState(false);
  const [editing, setEditing] = useState<StepDraft | null>(null);
  const [editVersion, setEditVersion] = useState(0);
  const { TaskFileRecovery } = useWorkspaceMounts();
  const toggleRef = useRef<HTMLButtonElement>(null);
  const detailRef = useRef<HTMLElement>(null);
  const processID = `workflow-detail-${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;

  const roundID = currentRoundRequestID(value);
  const finished = isWorkflowFinished(value);
  const chosen = selectedStepAttempt(value, selected);
  const executions = useMemo(() => currentStepExecutions(value, data, historical), [value, data, historical]);
  const awaiting = executionsAwaitingReply(executions, value.state);
  const liveTexts = historical ? [] : liveExecutionTexts(executions, value.state);
  const { conversationKey, summary, journey } = useWorkflowRoundActivity(value, executions, awaiting, {
    fresh: connected,
    historical,
    localNodeID: data.network.local?.id ?? null,
    files: activityFiles,
    requestedRoutes: requestedFiles,
    nodeName,
  });
  const reads = knowledgeReadSources(value);
  const allSteps = useMemo(() => workflowStepsAllRounds(value), [value]);

  const open = useCallback((selection: StepSelection | null, scroll: boolean) => {
    if (selection) setSelected(selection);
    setExpanded(true);
    if (scroll) setScrollPending(true);
  }, []);

  const showStep = useCallback((step: WorkflowStep) => open({ stepID: step.id, attempt: lastAttempt(step)?.number ?? 0 }, true), [open]);

  const toggle = () => {
    if (expanded) {
      setExpanded(false);
      toggleRef.current?.focus({ preventScroll: true });
      return;
    }
    setSelected({ stepID: chosen.step.id, attempt: chosen.attempt?.number ?? 0 });
    setExpanded(true);
  };

  const selectStage = (stage: JourneyStage) => {
    if (!stage.stepID) return;
    const step = [value.planner, ...value.steps].find((each) => each.id === stage.stepID);
    if (!step) return;
    const attempt = stage.attempt ?? 0;
    if (attempt !== 0 && !step.attempts.some((each) => each.number === attempt)) return;
    open({ stepID: step.id, attempt }, true);
  };

  const match = props.searchMatch ?? null;
  useEffect(() => {
    if (!match) return;
    const target = parseTarget(match.id);
    if (!target || target.roundID !== roundID) return;
    if (target.kind === 'plan') open(null, false);
    else if (target.kind === 'step') open({ stepID: target.stepID, attempt: target.attempt }, false);
    // A new revision of the same hit opens it again.
  }, [match?.id, match?.revision, props.searchRevision, roundID, open]);

  useEffect(() => {
    if (!scrollPending || !expanded) return;
    const section = detailRef.current;
    if (!section) return;
    setScrollPending(false);
    const container = section.closest<HTMLElement>('.conversation-body');
    if (container) container.scrollTop += section.getBoundingClientRect().top - container.getBoundingClientRect().top;
    section.focus({ preventScroll: true });
  }, [scrollPending, expanded, chosen.step.id]);

  const request = (path: string, body: unknown) => perform(() => apiRequest(path, body, writeLimit));
  const control = (action: 'pause' | 'resume' | 'stop' | 'retry_planning') => void request(apiPath`/workflows/${value.id}/control`, { action });
  const retryStep = (step: WorkflowStep) =>
    void request(apiPath`/workflows/${value.id}/steps/retry`, { version: value.version, roundRequestID: roundID, stepID: step.id, attempt: step.attempts.length, requestID: crypto.randomUUID() });
  const editStep = (step: WorkflowStep) => {
    setEditing({ id: step.id, title: step.title, instructions: step.instructions, dependsOn: [...step.dependsOn], nodeID: step.nodeID, resources: step.resources, software: step.software, requirements: step.requirements });
    setEditVersion(value.version);
  };
  const saveEdit = async () => {
    if (!editing) return;
    if (await request(apiPath`/workflows/${value.id}/steps`, { version: editVersion, step: editing })) setEditing(null);
  };
  // The overview is drawn again only when what it shows changes, not with every streamed batch.
  const overviewData = useMemo(() => ({ user: data.user, network: data.network, projects: data.projects }), [data.user, data.network, data.projects]);
  const steadyNodeName = useSteady(nodeName);
  const steadyControl = useSteady(control);
  const steadyEditStep = useSteady(editStep);
  const steadyRetryStep = useSteady(retryStep);
  const steadyStop = useSteady(() => props.stopControl?.stop());
  const confirmingStop = props.stopControl?.confirming;
  const stopControl = useMemo(() => (confirmingStop === undefined ? undefined : { confirming: confirmingStop, stop: steadyStop }), [confirmingStop, steadyStop]);
  const navigate = useSteadyOptional(props.navigateDiagnostics);
  const onCaptureKnowledge = useSteadyOptional(props.onCaptureKnowledge);
  const confirmQueue = () => value.pendingConfirmation && void request(apiPath`/workflows/${value.id}/confirm`, { nodeID: value.pendingConfirmation.nodeID });

  const routeName = (route: FileRoute) => allSteps.find((step) => step.attempts.some((attempt) => attempt.kind === route.scope && attempt.executionID === route.taskID))?.title;
  const target = value.target;
  const queryEvents = (value.events ?? []).filter((event) => event.kind === 'query');
  // The selection, not the attempt it resolves to: a first attempt of the selected step is an update, not a navigation.
  const navigationKey = JSON.stringify([expanded, selected?.stepID ?? chosen.step.id, selected?.attempt ?? 0]);
  const attachments = roundAttachments(value, roundID);

  return (
    <div className="workflow-conversation" data-round-current={!historical}>
      <article className="chat-message user" aria-label={t('你')} data-search-target={searchTargetId({ kind: 'requirement', roundID })}>
        <UserMessageBody text={value.description} searchQuery={searchQuery} />
        <MessageAttachments files={attachments} />
        <div className="message-actions">
          {props.reuse ? <MessageReuseActions {...props.reuse} text={value.description} /> : <CopyButton text={value.description} label={t('复制这条消息')} iconOnly />}
        </div>
      </article>
      <ActivitySummary
        summary={summary}
        journey={journey}
        nodeName={nodeName}
        identityKey={conversationKey}
        expanded={expanded}
        toggle={toggle}
        processID={processID}
        triggerRef={toggleRef}
        live={!historical}
        actions={!historical && TaskFileRecovery ? <TaskFileRecovery states={activityFiles} /> : null}
      />
      <ReadingAnchor navigationKey={navigationKey} active={expanded}>
        <section id={processID} className="workflow-map-section conversation-activity-detail" data-activity-identity={journey.identityIndex} hidden={!expanded}>
          {expanded ? (
            <>
              <JourneyTrail
                journey={journey}
                nodeName={nodeName}
                selected={{ stepID: chosen.step.id, attempt: chosen.attempt?.number ?? 0 }}
                onSelectStage={selectStage}
                identityKey={conversationKey}
                files={summary.transfers}
                routeName={routeName}
              />
              {target.mode !== 'automatic' ? (
                <p className="workflow-target">
                  {`${target.mode === 'locked' ? '@@' : '@'} ${nodeName(target.nodeID)} · `}
                  {target.mode === 'locked' ? t('全部执行锁定在此 Node') : t('优先在此 Node 执行')}
                </p>
              ) : null}
              {value.summary ? (
                <div className="workflow-plan-summary" data-search-target={searchTargetId({ kind: 'plan', roundID })}>
                  <h4>{t('计划说明')}</h4>
                  <p>
                    <HighlightedText text={value.summary} query={searchQuery} />
                  </p>
                </div>
              ) : null}
              {reads.taskIDs.length > 0 || reads.hasRemote ? (
                <KnowledgeReadsSection
                  taskIDs={reads.taskIDs}
                  revision={reads.revision}
                  hasRemoteExecutions={reads.hasRemote}
                  localNodeID={data.network.local?.id}
                  nodeName={nodeName}
                  brainName={(id) => data.network.brains.find((brain) => brain.id === id)?.name}
                  compact
                  onOpenContext={props.onOpenKnowledgeReads}
                />
              ) : null}
              {queryEvents.length > 0 ? (
                <details className="workflow-query-log">
                  <summary>
                    {t('资源查询记录')}
                    <span className="workflow-query-count">{queryEvents.length}</span>
                  </summary>
                  <ul>
                    {queryEvents.map((event) => (
                      <li key={event.id}>{event.text}</li>
                    ))}
                  </ul>
                </details>
              ) : null}
              <WorkflowStepDetail
                ref={detailRef}
                value={value}
                data={data}
                selected={chosen}
                roundID={roundID}
                finished={finished || historical}
                nodeName={nodeName}
                searchQuery={searchQuery}
                onEdit={() => editStep(chosen.step)}
                onSelectAttempt={(attempt) => setSelected({ stepID: chosen.step.id, attempt })}
              />
            </>
          ) : null}
        </section>
      </ReadingAnchor>
      {awaiting.map((execution) => (
        <div key={execution.attempt.executionID} className="workflow-awaiting">
          <p className="workflow-live-step">{`${execution.step.title} · ${nodeName(execution.attempt.nodeID)}`}</p>
          <ExecutionRequests local={execution.local} remote={execution.local ? undefined : execution.remote} data={data} busy={busy} perform={perform} />
        </div>
      ))}
      {liveTexts
        .filter(({ text }) => text.trim() !== '')
        .map(({ execution, text }) => (
          <div key={execution.attempt.executionID} className="workflow-live-text">
            {liveTexts.length > 1 ? <p className="workflow-live-step">{`${execution.step.title} · ${nodeName(execution.attempt.nodeID)}`}</p> : null}
            <MarkdownMessage text={text} />
          </div>
        ))}
      <WorkflowOverview
        value={value}
        data={overviewData}
        busy={busy}
        historical={historical}
        expanded={expanded}
        roundID={roundID}
        nodeName={steadyNodeName}
        searchQuery={searchQuery}
        reuse={props.reuse}
        stopControl={stopControl}
        control={steadyControl}
        showStep={showStep}
        editStep={steadyEditStep}
        retryStep={steadyRetryStep}
        navigate={navigate}
        onCaptureKnowledge={onCaptureKnowledge}
      />
      {value.pendingConfirmation && !historical ? (
        <div className="chat-approval workflow-queue-confirmation" role="status">
          <strong>{t('确认目标 Node 的队列')}</strong>
          <p>
            {t('{{node}} 当前已有 {{count}} 项排队或执行中的工作。是否继续提交到这台设备？', {
              node: nodeName(value.pendingConfirmation.nodeID),
              count: value.pendingConfirmation.waitingCount,
            })}
          </p>
          <Button variant="primary" disabled={busy} onClick={confirmQueue}>
            {t('确认继续排队')}
          </Button>
        </div>
      ) : null}
      {editing ? (
        <WorkflowStepEditor value={value} data={data} draft={editing} busy={busy} nodeName={nodeName} change={setEditing} save={() => void saveEdit()} close={() => setEditing(null)} />
      ) : null}
    </div>
  );
}
