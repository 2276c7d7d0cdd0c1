// Pure rules over workflow records that several views share.

import type {
  QueuedWorkflowMessage,
  StepAttempt,
  Workflow,
  WorkflowDiagnostics,
  WorkflowRound,
  WorkflowStep,
} from '../../records/workflow';
import { isWorkflowFinished } from '../../records/workflow';
import { setOwnValue } from '../../shell/own-key';

/** A step may be tried at most this many times, and retried at most this many times. */
export const maxStepAttempts = 16;

const settledAttemptPhases: readonly string[] = ['completed', 'failed', 'stopped'];

export function lastAttempt(step: WorkflowStep): StepAttempt | undefined {
  return step.attempts.at(-1);
}

/** The planner and steps of every earlier round in round order, then those of the current round. */
export function workflowStepsAllRounds(workflow: Workflow): WorkflowStep[] {
  const steps: WorkflowStep[] = [];
  for (const round of workflow.rounds ?? []) steps.push(round.planner, ...round.steps);
  steps.push(workflow.planner, ...workflow.steps);
  return steps;
}

/**
 * Follow-up messages still waiting. The message that opened the current round, and those that
 * opened earlier rounds, stay in the list with the state "queued" on some services, so they are
 * left out by request id.
 */
export function queuedWorkflowMessages(workflow: Workflow): QueuedWorkflowMessage[] {
  const opened = new Set((workflow.rounds ?? []).map((round) => round.requestID));
  if (workflow.roundRequestID) opened.add(workflow.roundRequestID);
  return workflow.messages.filter((message) => message.state === 'queued' && !opened.has(message.requestID));
}

/** The request id of the current round: the first request stands for it in the first round. */
export function currentRoundRequestID(workflow: Workflow): string {
  return workflow.roundRequestID || workflow.requestID;
}

export function diagnosticsMatch(diagnostics: WorkflowDiagnostics, workflow: Workflow): boolean {
  return (
    diagnostics.workflowID === workflow.id &&
    diagnostics.roundRequestID === currentRoundRequestID(workflow) &&
    diagnostics.workflowVersion === workflow.version
  );
}

/**
 * The workflow as it stood in an earlier round, for showing that round: the round's own fields over
 * the workflow (a field the service did not keep for the round stays the workflow's), no rounds of
 * its own, and the origin and placement of the round only.
 */
export function workflowRoundView(workflow: Workflow, round: WorkflowRound): Workflow {
  const { requestID, originNodeID, placementPolicy, ...fields } = round;
  const view: Workflow = { ...workflow, roundRequestID: requestID };
  for (const [name, value] of Object.entries(fields)) {
    if (value !== undefined) setOwnValue(view, name, value);
  }
  delete view.rounds;
  delete view.originNodeID;
  delete view.placementPolicy;
  if (originNodeID !== undefined) view.originNodeID = originNodeID;
  if (placementPolicy !== undefined) view.placementPolicy = placementPolicy;
  return view;
}

/**
 * Every round of a workflow as a workflow of its own, oldest first: the earlier rounds as their
 * views, then the workflow itself. Search, the rounds view and the export all walk rounds this way.
 */
export function workflowRoundViews(workflow: Workflow): Workflow[] {
  return [...(workflow.rounds ?? []).map((round) => workflowRoundView(workflow, round)), workflow];
}

function attemptSettled(attempt: StepAttempt): boolean {
  return attempt.handled && settledAttemptPhases.includes(attempt.phase);
}

export function canRetryPlanning(workflow: Workflow): boolean {
  const planner = workflow.planner;
  const last = lastAttempt(planner);
  return (
    workflow.state === 'failed' &&
    workflow.planVersion === 0 &&
    workflow.steps.length === 0 &&
    planner.state === 'failed' &&
    last !== undefined &&
    last.handled &&
    (last.phase === 'completed' || last.phase === 'failed') &&
    planner.attempts.length < maxStepAttempts
  );
}

export function canRetryStep(workflow: Workflow, step: WorkflowStep): boolean {
  const own = workflow.steps.find((candidate) => candidate.id === step.id);
  return (
    workflow.state === 'failed' &&
    workflow.planVersion > 0 &&
    own !== undefined &&
    own.state === 'failed' &&
    own.attempts.length < maxStepAttempts &&
    own.retries.length < maxStepAttempts &&
    [workflow.planner, ...workflow.steps].every((each) => each.attempts.every(attemptSettled))
  );
}

export interface FinalResponse {
  step: WorkflowStep;
  attempt: StepAttempt;
  summary: string;
}

/**
 * The results a finished workflow answers with. A completed workflow answers with the ends of its
 * chains only (a step another step builds on was an intermediate result); a failed or stopped one
 * with everything that did complete.
 */
export function workflowFinalResponses(workflow: Workflow): FinalResponse[] {
  if (!isWorkflowFinished(workflow)) return [];
  const responses: FinalResponse[] = [];
  for (const step of workflow.steps) {
    const builtOn = workflow.steps.some((other) => other !== step && other.dependsOn.includes(step.id));
    if (workflow.state === 'completed' && builtOn) continue;
    if (step.state !== 'completed') continue;
    const attempt = lastAttempt(step);
    if (!attempt || attempt.phase !== 'completed') continue;
    if (attempt.outcome && attempt.outcome.kind !== 'completed') continue;
    const summary = attempt.outcome ? (attempt.outcome.summary ?? '') : step.checkpoint;
    responses.push({ step, attempt, summary });
  }
  return responses;
}

export function attemptResultText(step: WorkflowStep, attempt: StepAttempt): string {
  const outcome = attempt.outcome;
  if (outcome?.kind === 'completed') return outcome.summary ?? '';
  if (outcome && 'checkpoint' in outcome) return outcome.checkpoint ?? '';
  const last = lastAttempt(step);
  if (last === attempt || (last !== undefined && last.number === attempt.number)) return step.checkpoint;
  return attempt.summary;
}
