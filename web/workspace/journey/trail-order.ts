// The order the trail reads in: a handoff stands just before the execution it handed the step to,
// so the move from one device to the other reads once, where it happened, and not again after the
// last step.
import type { JourneyStage } from './journey';

export function trailOrder(stages: readonly JourneyStage[]): JourneyStage[] {
  const handoffs = stages.filter((stage) => stage.kind === 'handoff');
  const placed = new Set<JourneyStage>();
  const ordered: JourneyStage[] = [];
  for (const stage of stages) {
    if (stage.kind === 'handoff') continue;
    if (stage.kind === 'execution' && stage.stepID !== undefined) {
      for (const handoff of handoffs) {
        if (placed.has(handoff) || handoff.stepID !== stage.stepID) continue;
        placed.add(handoff);
        ordered.push(handoff);
      }
    }
    ordered.push(stage);
  }
  // A handoff whose step has no execution stage keeps its place after the executions.
  const rest = handoffs.filter((handoff) => !placed.has(handoff));
  const firstTransfer = ordered.findIndex((stage) => stage.kind === 'transfer');
  ordered.splice(firstTransfer < 0 ? ordered.length : firstTransfer, 0, ...rest);
  return ordered;
}
