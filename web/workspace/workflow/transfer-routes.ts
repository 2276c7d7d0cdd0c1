// The task-file routes whose transfers a workflow's current round shows.
import type { Workflow } from '../../records/workflow';
import type { FileRoute } from '../journey/transfers';
import { transferRouteKey } from '../../records/task-files';
import { lastAttempt, workflowStepsAllRounds } from '../records/workflow-rules';
import { currentSteps } from './step-executions';

export function workflowTransferRoutes(workflow: Workflow, requestedRoutes: readonly FileRoute[]): FileRoute[] {
  const own: FileRoute[] = [];
  for (const step of currentSteps(workflow)) {
    const attempt = lastAttempt(step);
    if (attempt && (attempt.inputFiles.length > 0 || attempt.outputFiles.length > 0)) own.push({ scope: attempt.kind, taskID: attempt.executionID });
  }
  const attempts = workflowStepsAllRounds(workflow).flatMap((step) => step.attempts);
  const requested = requestedRoutes.filter((route) => attempts.some((attempt) => attempt.kind === route.scope && attempt.executionID === route.taskID));
  const seen = new Set<string>();
  return [...own, ...requested].filter((route) => {
    const key = transferRouteKey(route);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}
