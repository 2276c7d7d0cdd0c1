// What a conversation's activity shows, computed once for every view that draws it (the workflow
// round, the activity line of a task, the inspector's trail): the task-file routes it watches and
// when to revalidate them, and its summary and journey.
import { useMemo } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Workflow } from '../../records/workflow';
import { t } from '../../shell/messages';
import { conversationKey } from '../../records/identifiers';
import type { ConversationItem } from '../records/conversation-items';
import { conversationItemStateText, isConversationFailed, isConversationRunning } from '../records/conversation-status';
import { currentRoundRequestID, lastAttempt } from '../records/workflow-rules';
import { currentStepExecutions, executionsAwaitingReply, type StepExecution } from './step-executions';
import { workflowTransferRoutes } from './transfer-routes';
import { workflowActivity } from './workflow-view';
import { type ActivitySummaryRecord, type ActivityTone, summarizeActivity } from '../journey/activity-summary';
import { buildActivityJourney, type Journey } from '../journey/journey';
import type { FileRoute, RouteFilesState } from '../journey/transfers';

/** The records an activity is read from: a conversation item, or a workflow on its own. */
export type ActivitySubject = Pick<ConversationItem, 'workflow' | 'localTask' | 'remote' | 'brainTask'>;

export interface ActivityRoutes {
  routes: FileRoute[];
  /** Changes whenever the routes' files may have changed, so their states are fetched again. */
  revision: string;
}

export interface ConversationActivity {
  conversationKey: string;
  summary: ActivitySummaryRecord;
  journey: Journey;
}

export interface ActivityOptions {
  /** The live event stream is connected and current. */
  fresh: boolean;
  localNodeID: string | null;
  files: readonly RouteFilesState[];
  nodeName: (id: string) => string;
}

function workflowRoutes(workflow: Workflow, requested: readonly FileRoute[]): ActivityRoutes {
  const attempts = [workflow.planner, ...workflow.steps].map((step) => {
    const attempt = lastAttempt(step);
    return attempt ? [attempt.executionID, attempt.phase, attempt.inputFiles.map((file) => file.id), attempt.outputFiles.map((file) => file.id)] : null;
  });
  return { routes: workflowTransferRoutes(workflow, requested), revision: JSON.stringify([currentRoundRequestID(workflow), workflow.state, attempts]) };
}

function taskRoute({ brainTask, remote, localTask }: ActivitySubject): FileRoute | null {
  if (brainTask) return { scope: 'brain', taskID: brainTask.id };
  if (remote) return { scope: 'remote', taskID: remote.id };
  if (localTask) return { scope: 'local', taskID: localTask.id };
  return null;
}

/** The routes whose transfer states an activity shows; `requested` are the routes the user asked to fetch. */
export function activityRoutes(subject: ActivitySubject | undefined, requested: readonly FileRoute[]): ActivityRoutes {
  if (!subject) return { routes: [], revision: '' };
  if (subject.workflow) return workflowRoutes(subject.workflow, requested);
  const { localTask, remote, brainTask } = subject;
  const route = taskRoute(subject);
  const revision = JSON.stringify([
    localTask?.state, localTask?.runAfter, localTask?.inputFiles.map((file) => file.id),
    remote?.executionState, remote?.executionSequence, remote?.status, brainTask?.status,
  ]);
  return { routes: route ? [route] : [], revision };
}

const settledStates = new Set(['review', 'accepted', 'completed', 'stopped', 'cancelled', 'rejected', 'expired']);
const endedRemoteStatuses = new Set(['cancelled', 'rejected', 'expired']);

/** The activity of a local, remote or Brain task. */
export function taskActivity(item: ConversationItem, options: ActivityOptions): ConversationActivity {
  const { localTask, remote, brainTask } = item;
  const { fresh } = options;
  const state = localTask?.state ?? remote?.executionState ?? brainTask?.status ?? '';
  const settled = settledStates.has(state) || (remote !== undefined && endedRemoteStatuses.has(remote.status));
  const attentionCount = localTask
    ? localTask.approvals.length + localTask.questions.length
    : (remote?.remoteApprovals?.length ?? 0) + (remote?.remoteQuestions?.length ?? 0);
  let tone: ActivityTone;
  if (attentionCount > 0 || isConversationFailed(item) || state === 'interrupted') tone = 'attention';
  else if (!fresh && !settled) tone = 'unavailable';
  else tone = settled ? 'settled' : isConversationRunning(item) ? 'active' : 'waiting';
  const label = !fresh && !settled ? t('状态待更新') : conversationItemStateText(item);
  const summary = summarizeActivity({ label, tone, files: options.files, attentionCount, executionCount: 0 });
  const journey = buildActivityJourney({ conversationKey: item.key, localNodeID: options.localNodeID, conversation: item, transfers: summary.transfers, fresh });
  return { conversationKey: item.key, summary, journey };
}

export interface WorkflowActivityOptions extends ActivityOptions {
  historical: boolean;
  requestedRoutes: readonly FileRoute[];
}

interface RoundState {
  label: string;
  tone: ActivityTone;
  attentionCount: number;
  runningCount: number;
}

const roundSummary = ({ label, tone, attentionCount, runningCount }: RoundState, files: readonly RouteFilesState[]) =>
  summarizeActivity({ label, tone, files, attentionCount, executionCount: runningCount });

type JourneyOptions = Pick<WorkflowActivityOptions, 'localNodeID' | 'requestedRoutes' | 'fresh' | 'historical'>;

function roundJourney(workflow: Workflow, summary: ActivitySummaryRecord, options: JourneyOptions): Journey {
  return buildActivityJourney({
    conversationKey: conversationKey('workflow', workflow.id),
    localNodeID: options.localNodeID,
    workflow,
    transfers: summary.transfers,
    requestedRoutes: options.requestedRoutes,
    fresh: options.fresh,
    historical: options.historical,
  });
}

const roundState = (workflow: Workflow, executions: readonly StepExecution[], awaiting: readonly StepExecution[], options: WorkflowActivityOptions): RoundState =>
  workflowActivity(workflow, executions, awaiting, { connected: options.fresh, historical: options.historical, nodeName: options.nodeName });

/** The activity of one round of a workflow, from the executions of its current steps. */
export function workflowRoundActivity(
  workflow: Workflow,
  executions: readonly StepExecution[],
  awaiting: readonly StepExecution[],
  options: WorkflowActivityOptions,
): ConversationActivity {
  const summary = roundSummary(roundState(workflow, executions, awaiting, options), options.files);
  return { conversationKey: conversationKey('workflow', workflow.id), summary, journey: roundJourney(workflow, summary, options) };
}

/**
 * `workflowRoundActivity` for a view that stays on screen while a step streams: a reply changes
 * the step's task, not what the line and the map show, so summary and journey keep their identity.
 */
export function useWorkflowRoundActivity(
  workflow: Workflow,
  executions: readonly StepExecution[],
  awaiting: readonly StepExecution[],
  options: WorkflowActivityOptions,
): ConversationActivity {
  const { label, tone, attentionCount, runningCount } = roundState(workflow, executions, awaiting, options);
  const { files, localNodeID, requestedRoutes, fresh, historical } = options;
  const summary = useMemo(() => roundSummary({ label, tone, attentionCount, runningCount }, files), [label, tone, attentionCount, runningCount, files]);
  const journey = useMemo(
    () => roundJourney(workflow, summary, { localNodeID, requestedRoutes, fresh, historical }),
    [workflow, summary, localNodeID, requestedRoutes, fresh, historical],
  );
  return { conversationKey: conversationKey('workflow', workflow.id), summary, journey };
}

/** The live activity of a conversation: a workflow's current round, or its task. */
export function conversationActivity(
  item: ConversationItem,
  data: Pick<Bootstrap, 'tasks' | 'network'>,
  options: ActivityOptions & { requestedRoutes: readonly FileRoute[] },
): ConversationActivity {
  const { workflow } = item;
  if (!workflow) return taskActivity(item, options);
  const executions = currentStepExecutions(workflow, data);
  const awaiting = executionsAwaitingReply(executions, workflow.state);
  return workflowRoundActivity(workflow, executions, awaiting, { ...options, historical: false });
}
