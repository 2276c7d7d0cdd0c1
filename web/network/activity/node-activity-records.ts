// The report of GET "/node-activity" and the operations the rail's badges show.
import type { ModelActivity } from '../model-activity';

export interface ActivityCounts {
  active: number;
  generating: number;
  tools: number;
  waiting: number;
  failed: number;
}

export interface ModelConnectionActivity {
  id: string;
  name: string;
  providerName: string;
  inputTokensPerSecond?: number | null;
  outputTokensPerSecond?: number | null;
  countsComplete: boolean;
  counts: ActivityCounts;
}

export interface NodeModelActivity extends ModelActivity {
  sampledAt: number;
  counts: ActivityCounts;
  connections: ModelConnectionActivity[];
}

export const knowledgeActions = [
  'refresh',
  'search',
  'read',
  'save',
  'rules',
  'organize',
  'share',
  'register',
  'remove',
  'withdraw',
] as const;
export type KnowledgeAction = (typeof knowledgeActions)[number];

export type OperationState = 'running' | 'completed' | 'failed' | 'partial';

export interface KnowledgeActivity {
  id: string;
  action: KnowledgeAction | (string & {});
  status: OperationState | (string & {});
  updatedAt: number;
  completedAt?: number;
  error?: string;
  activeCount?: number;
  occurrences?: number;
}

export interface NodeActivitySnapshot {
  models: NodeModelActivity;
  knowledge: KnowledgeActivity[];
}

/** What `useNodeActivity` gives: the snapshot only while fresh, for the owner, while visible. */
export interface NodeActivityResult {
  snapshot: NodeActivitySnapshot | null;
  now: number;
  visible: boolean;
  loading: boolean;
}

/** The snapshot when it has the report's shape, else none. */
export function asActivitySnapshot(value: unknown): NodeActivitySnapshot | null {
  if (typeof value !== 'object' || value === null) return null;
  const { models, knowledge } = value as Partial<NodeActivitySnapshot>;
  return typeof models === 'object' && models !== null && Array.isArray(knowledge) ? (value as NodeActivitySnapshot) : null;
}

/** An operation as the badges and lists show it. */
export interface ActivityOperation {
  id: string;
  label: string;
  state: OperationState | (string & {});
  action: string;
  error: string;
  count: number;
}

// The page's own file reads and saves (the local file activity store). The workspace hands the
// store in; without one the file badge stays empty.
export interface LocalFileActivityEntry {
  id: string;
  kind: 'file-read' | 'file-save';
  state: 'running' | 'completed' | 'failed';
  label?: string;
  startedAt: number;
  finishedAt?: number;
  errorCode?: string;
}

export interface LocalFileActivitySource {
  getSnapshot: () => readonly LocalFileActivityEntry[];
  subscribe: (listener: () => void) => () => void;
  dismiss: (id: string) => void;
  clear: () => void;
}
