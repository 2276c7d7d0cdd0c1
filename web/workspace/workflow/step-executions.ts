// Each step's current execution in a workflow's current round, which of them wait for the user,
// and the newest text of those that run.
import type { Bootstrap } from '../../records/bootstrap';
import type { RemoteTask } from '../../records/network';
import type { Task } from '../../records/task';
import type { StepAttempt, Workflow, WorkflowStep } from '../../records/workflow';
import { isWorkflowFinished } from '../../records/workflow';
import { taskSummaryText } from '../records/status-texts';
import { lastAttempt } from '../records/workflow-rules';

export interface StepExecution {
  step: WorkflowStep;
  attempt: StepAttempt;
  local?: Task;
  remote?: RemoteTask;
}

const endedPhases: readonly string[] = ['completed', 'failed', 'stopped'];

export function currentSteps(workflow: Pick<Workflow, 'planVersion' | 'planner' | 'steps'>): WorkflowStep[] {
  return workflow.planVersion > 0 ? workflow.steps : [workflow.planner];
}

export function currentStepExecutions(workflow: Workflow, bootstrap: Pick<Bootstrap, 'tasks' | 'network'>, historical = false): StepExecution[] {
  if (historical) return [];
  const executions: StepExecution[] = [];
  for (const step of currentSteps(workflow)) {
    const attempt = lastAttempt(step);
    if (!attempt) continue;
    const execution: StepExecution = { step, attempt };
    if (attempt.kind === 'local') {
      const local = bootstrap.tasks.find((task) => task.id === attempt.executionID);
      if (local) execution.local = local;
    } else {
      const remote = (bootstrap.network.remoteTasks ?? []).find((task) => task.id === attempt.executionID);
      if (remote) execution.remote = remote;
    }
    executions.push(execution);
  }
  return executions;
}

const isLive = (execution: StepExecution) => !endedPhases.includes(execution.attempt.phase);

export function executionNeedsReply(execution: StepExecution): boolean {
  if (!isLive(execution)) return false;
  const { local, remote } = execution;
  if (local && (local.approvals.length > 0 || local.questions.length > 0)) return true;
  return Boolean(remote && ((remote.remoteApprovals?.length ?? 0) > 0 || (remote.remoteQuestions?.length ?? 0) > 0));
}

export function executionsAwaitingReply(executions: readonly StepExecution[], workflowState: string): StepExecution[] {
  if (isWorkflowFinished({ state: workflowState })) return [];
  return executions.filter(executionNeedsReply);
}

export function executionReplyCount(execution: StepExecution): number {
  const { local, remote } = execution;
  if (local) return local.approvals.length + local.questions.length;
  return (remote?.remoteApprovals?.length ?? 0) + (remote?.remoteQuestions?.length ?? 0);
}

export interface LiveExecutionText {
  execution: StepExecution;
  text: string;
}

function executionText(execution: StepExecution): string {
  if (execution.local) {
    const replies = execution.local.messages.filter((message) => message.role === 'assistant' && message.text.trim() !== '');
    return replies.at(-1)?.text ?? '';
  }
  if (execution.remote) return taskSummaryText(execution.remote.executionSummary, execution.remote.executionState);
  return '';
}

function timeOf(text: string): number {
  const value = Date.parse(text);
  return Number.isFinite(value) ? value : 0;
}

/** At most two running executions' newest texts, those waiting for the user first. */
export function liveExecutionTexts(executions: readonly StepExecution[], workflowState: string): LiveExecutionText[] {
  if (isWorkflowFinished({ state: workflowState })) return [];
  return executions
    .filter(isLive)
    .map((execution) => ({ execution, text: executionText(execution) }))
    .filter(({ execution, text }) =>
      text.trim() !== '' || Boolean(execution.local?.messages.some((message) => message.role === 'assistant' && (message.tools?.length ?? 0) > 0)),
    )
    .sort((a, b) => {
      const reply = Number(executionNeedsReply(b.execution)) - Number(executionNeedsReply(a.execution));
      return reply !== 0 ? reply : timeOf(b.execution.attempt.updatedAt) - timeOf(a.execution.attempt.updatedAt);
    })
    .slice(0, 2);
}
