// What a conversation's activity shows, computed once for every view that draws it (the workflow
// round, the activity line of a task, the inspector's trail): the task-file routes it watches and
// when to revalidate them, and its summary and journey.
import type { Bootstrap } from '../../records/bootstrap';
import type { Workflow } from '../../records/workflow';
import { t } from '../../shell/messages';
import { conversationKey } from '../../records/identifiers';
import type { ConversationItem } from '../records/conversation-items';
import { conversationItemStateText, isConversationFailed, isConversationRunning } from '../records/conversation-status';
import { currentRoundRequestID, lastAttempt } from '../records/workflow-rules';
import { currentStepExecutions, executionsAwaitingReply, type StepExecution } from '../workflow/step-executions';
import { workflowTransferRoutes } from '../workflow/transfer-routes';
import { workflowActivity } from '../workflow/workflow-view';
import { type ActivitySummaryRecord, type ActivityTone, summarizeActivity } from './activity-summary';
import { buildActivityJourney, type Journey } from './journey';
import type { FileRoute, RouteFilesState } from './transfers';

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

/** The activity of one round of a workflow, from the executions of its current steps. */
export function workflowRoundActivity(
  workflow: Workflow,
  executions: readonly StepExecution[],
  awaiting: readonly StepExecution[],
  options: WorkflowActivityOptions,
): ConversationActivity {
  const { fresh, historical } = options;
  const activity = workflowActivity(workflow, executions, awaiting, { connected: fresh, historical, nodeName: options.nodeName });
  const summary = summarizeActivity({ label: activity.label, tone: activity.tone, files: options.files, attentionCount: activity.attentionCount, executionCount: activity.runningCount });
  const key = conversationKey('workflow', workflow.id);
  const journey = buildActivityJourney({
    conversationKey: key,
    localNodeID: options.localNodeID,
    workflow,
    transfers: summary.transfers,
    requestedRoutes: options.requestedRoutes,
    fresh,
    historical,
  });
  return { conversationKey: key, summary, journey };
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
