// What one round of a workflow view shows, derived from the records on each render: the selected
// step, the activity line's label and tone, and what the knowledge reads are fetched for.
import type { StepAttempt, Workflow, WorkflowStep } from '../../records/workflow';
import { isWorkflowFinished } from '../../records/workflow';
import { t } from '../../shell/messages';
import type { ActivityTone } from '../journey/activity-summary';
import { currentRoundRequestID, lastAttempt } from '../records/workflow-rules';
import { currentSteps, executionReplyCount, type StepExecution } from './step-executions';
import { ownValue } from '../../shell/own-key';

export interface StepSelection {
  stepID: string;
  /** 0 means the step's last attempt. */
  attempt: number;
}

export interface SelectedStep {
  step: WorkflowStep;
  attempt: StepAttempt | undefined;
  planner: boolean;
}

const needsALook = ['running', 'failed', 'blocked'];

export function selectedStepAttempt(workflow: Workflow, selected: StepSelection | null): SelectedStep {
  if (selected) {
    const step = [workflow.planner, ...workflow.steps].find((each) => each.id === selected.stepID);
    if (step) {
      const attempt = selected.attempt === 0 ? lastAttempt(step) : step.attempts.find((each) => each.number === selected.attempt);
      return { step, attempt, planner: step.id === workflow.planner.id };
    }
  }
  const steps = currentSteps(workflow);
  const step = steps.find((each) => needsALook.includes(each.state)) ?? steps.at(-1) ?? workflow.planner;
  return { step, attempt: lastAttempt(step), planner: step.id === workflow.planner.id };
}

const stateLabels: Readonly<Record<string, string>> = {
  planning: '正在分析与规划',
  running: '任务进行中',
  paused: '已暂停派发',
  stopping: '正在确认停止',
  stopped: '已停止',
  completed: '已完成',
};

export function workflowStateText(workflow: Workflow): string {
  if (workflow.state === 'failed') return workflow.planVersion > 0 ? t('需要检查执行结果') : t('需要检查规划结果');
  const label = ownValue(stateLabels, workflow.state);
  return label ? t(label) : '';
}

export interface WorkflowActivity {
  tone: ActivityTone;
  label: string;
  attentionCount: number;
  runningCount: number;
}

export function workflowActivity(
  workflow: Workflow,
  executions: readonly StepExecution[],
  awaiting: readonly StepExecution[],
  { connected, historical, nodeName }: { connected: boolean; historical: boolean; nodeName: (id: string) => string },
): WorkflowActivity {
  const finished = isWorkflowFinished(workflow);
  const running = executions.filter((execution) => execution.attempt.phase === 'running');
  const attentionCount = awaiting.reduce((sum, execution) => sum + executionReplyCount(execution), 0) + (workflow.pendingConfirmation ? 1 : 0);
  const disconnected = !connected && !finished && !historical;
  let tone: ActivityTone;
  if (workflow.state === 'failed' || attentionCount > 0) tone = 'attention';
  else if (disconnected || executions.some((execution) => execution.attempt.phase === 'unknown')) tone = 'unavailable';
  else if (finished || historical) tone = 'settled';
  else if (running.length > 0 && workflow.state !== 'stopping') tone = 'active';
  else tone = 'waiting';
  let label: string;
  if (disconnected) label = t('状态待更新');
  else if (workflow.state === 'stopping') label = t('正在确认停止');
  else if (running.length === 1) label = `${running[0]!.step.title} · ${nodeName(running[0]!.attempt.nodeID)}`;
  else label = workflowStateText(workflow);
  return { tone, label, attentionCount, runningCount: running.length };
}

/** The local executions whose knowledge reads the view shows, and when to fetch them again. */
export function knowledgeReadSources(workflow: Workflow): { taskIDs: string[]; hasRemote: boolean; revision: string } {
  const steps = [workflow.planner, ...currentSteps(workflow).filter((step) => step !== workflow.planner)];
  const attempts = steps.flatMap((step) => step.attempts);
  return {
    taskIDs: attempts.filter((attempt) => attempt.kind === 'local').map((attempt) => attempt.executionID),
    hasRemote: attempts.some((attempt) => attempt.kind === 'remote'),
    revision: JSON.stringify([currentRoundRequestID(workflow), workflow.state, attempts.map((attempt) => [attempt.executionID, attempt.phase])]),
  };
}
