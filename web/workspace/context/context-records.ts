// The records the context panel reads: a workflow's collaboration context (goal, notes, reads and
// linked project memories), the context preparation of each local execution, and the knowledge
// each execution read.
import { ownValue } from '../../shell/own-key';

export interface ContextSourceRef {
  id: string;
  revision: string;
  quote: string;
}

export type NoteKind = 'constraint' | 'decision';

export interface ContextNote {
  id: string;
  kind: NoteKind | (string & {});
  authority: string;
  text: string;
  source: ContextSourceRef;
}

export interface ContextState {
  version: number;
  goal: { id: string; content: string; revision: string };
  criteria?: { content: string };
  notes: ContextNote[];
}

export interface SourceRead {
  id: string;
  sourceID: string;
  offset: number;
  nextOffset: number | null;
  totalCharacters: number;
  contentBytes: number;
  revision: string;
  at: string;
}

export interface LinkedMemory {
  id: string;
  name: string;
  revision: string;
  status: string;
  provenance?: { text: string };
}

export interface NoteHistoryEntry {
  id: string;
  text: string;
  authority: string;
  withdrawn: boolean;
  supersededBy: string | null;
  createdAt: string;
  source?: { quote: string };
}

export interface SourcePage {
  id: string;
  revision: string;
  content: string;
  nextOffset: number | null;
}

export interface TaskContextSource {
  kind: string;
  bytes: number;
  revision: string;
  inclusion?: string;
}

export interface TaskContextObservation {
  kind: string;
  system: string;
  at: string;
  selectedMessages?: number;
}

export interface TaskContextRecord {
  id: string;
  createdAt: string;
  sources: TaskContextSource[];
  observationCount: number;
  observations: TaskContextObservation[];
}

export interface KnowledgeReadEntry {
  id: string;
  reference: { id: string; nodeID: string; brainID: string | null };
  kind: 'memory' | 'skill' | (string & {});
  name: string;
  description?: string;
  category?: string;
  revision: string;
  file: string;
  operation: 'read' | 'materialize' | (string & {});
  offset: number;
  nextOffset: number | null;
  totalCharacters: number | null;
  contentBytes: number;
  at: string;
}

export interface KnowledgeUsage {
  entries: KnowledgeReadEntry[];
  nextOffset: number | null;
}

/** One local execution whose context is inspected. */
export interface ExecutionContext {
  id: string;
  title: string;
  records: TaskContextRecord[];
  knowledge: KnowledgeUsage;
}

export interface ContextData {
  state: ContextState | null;
  reads: SourceRead[];
  memories: LinkedMemory[];
  runs: ExecutionContext[];
}

const SOURCE_KIND_LABELS: Readonly<Record<string, string>> = {
  policy: '执行规则',
  'knowledge-guide': '知识读取指引',
  'project-rules': '项目规则',
  'account-history': '账号切换历史',
  request: '用户要求',
  attachment: '附件引用',
};

/** The label of a context source kind; an unknown kind shows as it is. */
export function contextSourceKindLabel(kind: string): string {
  return ownValue(SOURCE_KIND_LABELS, kind) ?? kind;
}

export const shortRevision = (revision: string) => revision.slice(0, 12);

/** The note history offers more only after exactly 50, 100, … entries. */
export const NOTE_HISTORY_PAGE = 50;
export function noteHistoryHasMore(count: number): boolean {
  return count > 0 && count % NOTE_HISTORY_PAGE === 0;
}
