// What the inspector's deliverables tab lists for a conversation: a workflow's result files by
// round, and the diff artifacts of a task.
import type { TaskArtifact } from '../../records/task';
import type { ConversationItem } from '../records/conversation-items';
import { type RoundFiles, workflowRoundFiles } from '../records/round-files';

export type RoundFilter = 'all' | number;

export interface Deliverables {
  rounds: RoundFiles[];
  artifacts: TaskArtifact[];
  count: number;
}

function isArtifact(value: unknown): value is TaskArtifact {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.file === 'string' && typeof record.patch === 'string';
}

export function conversationDeliverables(item: ConversationItem | undefined): Deliverables {
  if (!item) return { rounds: [], artifacts: [], count: 0 };
  const rounds = item.workflow ? workflowRoundFiles(item.workflow) : [];
  const artifacts = item.localTask ? item.localTask.artifacts ?? [] : (item.remote?.remoteArtifacts ?? []).filter(isArtifact);
  const count = rounds.reduce((sum, round) => sum + round.fileCount, 0) + artifacts.length;
  return { rounds, artifacts, count };
}

/** The rounds the groups show: all rounds that have groups, or the chosen one. */
export function shownRounds(rounds: readonly RoundFiles[], filter: RoundFilter): RoundFiles[] {
  if (filter === 'all') return rounds.filter((round) => round.groups.length > 0);
  return rounds.filter((round) => round.round === filter);
}
