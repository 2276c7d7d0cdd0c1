// What a knowledge capture is given: the conversation it comes from and the text to keep.
import type { KnowledgeCaptureSource, KnowledgeKind } from '../../records/knowledge';
import type { ConversationItem } from '../records/conversation-items';

/** What is kept: a project Wiki memory or a Skill draft. */
export type CaptureKind = KnowledgeKind;
export type { KnowledgeCaptureSource };

export type CaptureKnowledge = (kind: CaptureKind, source: KnowledgeCaptureSource) => void;

interface ProjectLike {
  id?: unknown;
  name?: unknown;
}

export function captureSource(item: ConversationItem, projects: readonly object[], excerpt: string, originLabel?: string): KnowledgeCaptureSource {
  const projectID = item.localTask?.projectID ?? null;
  const project = projectID ? (projects as ProjectLike[]).find((entry) => entry.id === projectID) : undefined;
  return {
    conversationTitle: item.title,
    conversationID: item.localTask?.id ?? item.remote?.id ?? item.brainTask?.id ?? '',
    projectID,
    projectName: typeof project?.name === 'string' ? project.name : '',
    ...(originLabel ? { originLabel } : {}),
    excerpt,
  };
}
