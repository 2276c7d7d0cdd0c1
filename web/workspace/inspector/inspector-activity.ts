// What the inspector's trail shows of a conversation's journey when the user narrows it to one
// device, and which executions its knowledge reads are fetched for.
import type { Journey, JourneyStage } from '../journey/journey';
import type { FileTransfer } from '../journey/transfers';
import type { ConversationItem } from '../records/conversation-items';
import { workflowStepsAllRounds } from '../records/workflow-rules';

const touches = (nodeID: string, ...ids: (string | null | undefined)[]) => ids.includes(nodeID);

function stageOnDevice(stage: JourneyStage, nodeID: string, local: boolean): boolean {
  if (stage.kind === 'transfer') return local || touches(nodeID, stage.fromNodeID, stage.toNodeID);
  return touches(nodeID, stage.nodeID, stage.fromNodeID, stage.toNodeID);
}

/**
 * The journey narrowed to one device: its stages, and the transfers, groups and connections that
 * reach it. Every transfer starts or ends on this device, so for this device they all stay.
 */
export function filterJourney(journey: Journey, nodeID: string | null, localNodeID: string | null): Journey {
  if (nodeID === null) return journey;
  const local = nodeID === localNodeID;
  return {
    ...journey,
    stages: journey.stages.filter((stage) => stageOnDevice(stage, nodeID, local)),
    groups: local ? journey.groups : journey.groups.filter((group) => touches(nodeID, group.fromNodeID, group.toNodeID)),
    connections: local ? journey.connections : journey.connections.filter((connection) => touches(nodeID, connection.fromNodeID, connection.toNodeID)),
  };
}

/** The transfers with one peer; for no filter or this device, all of them. */
export function filterTransfers(transfers: readonly FileTransfer[], nodeID: string | null, localNodeID: string | null): readonly FileTransfer[] {
  if (nodeID === null || nodeID === localNodeID) return transfers;
  return transfers.filter((transfer) => transfer.peerNodeID === nodeID);
}

/** Whether the narrowed journey still has something for the trail to draw. */
export function trailHasContent(journey: Journey, transfers: readonly FileTransfer[]): boolean {
  return journey.stages.some((stage) => stage.kind !== 'transfer') || transfers.length > 0;
}

export interface KnowledgeSources {
  taskIDs: string[];
  hasRemote: boolean;
  revision: string;
}

/**
 * The local executions of a conversation whose knowledge reads the inspector lists: every round of
 * a workflow, or its local task. `fileRevision` makes a workflow's reads refetch with its files.
 */
export function knowledgeSources(item: ConversationItem, fileRevision: string): KnowledgeSources {
  const { workflow, localTask } = item;
  if (workflow) {
    const attempts = workflowStepsAllRounds(workflow).flatMap((step) => step.attempts);
    return {
      taskIDs: [...new Set(attempts.filter((attempt) => attempt.kind === 'local').map((attempt) => attempt.executionID))],
      hasRemote: attempts.some((attempt) => attempt.kind !== 'local'),
      revision: JSON.stringify([item.key, workflow.state, workflow.version, fileRevision]),
    };
  }
  return {
    taskIDs: localTask ? [localTask.id] : [],
    hasRemote: item.remote !== undefined || item.brainTask !== undefined,
    revision: JSON.stringify([item.key, localTask?.state ?? item.remote?.executionState ?? item.brainTask?.status ?? '', localTask?.messages.length ?? 0]),
  };
}
