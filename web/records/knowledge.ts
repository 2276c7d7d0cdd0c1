// The knowledge library's records as the local service sends them, the capture source that the
// conversation builds, and the resource directory of the snapshot.

export type KnowledgeKind = 'skill' | 'memory';

/** A work folder of the snapshot, as the knowledge and resource views read it. */
export interface ProjectSummary {
  id: string;
  name: string;
  directory?: string;
}

export interface KnowledgeEntry {
  id: string;
  kind: KnowledgeKind;
  name: string;
  description: string;
  category: string;
  revision: string;
  updatedAt: string;
  nodeID: string;
  projectID: string | null;
  sharedBrains: string[];
  withdrawnAt?: string | null;
  error?: string | null;
  provenance?: unknown;
  origin?: string | null;
  /** Present on entries that came from a Brain's catalogue; null for this Node's own. */
  brainID?: string | null;
  nodeName?: string;
}

export interface KnowledgeBrain {
  id: string;
  name: string;
  online: boolean;
}

export interface KnowledgeOrganization {
  at: string;
  duplicates: string[][];
}

export interface KnowledgeCatalog {
  entries: KnowledgeEntry[];
  brains: KnowledgeBrain[];
  organization: KnowledgeOrganization | null;
}

export interface KnowledgeSearchEntry {
  id: string;
  brainID: string;
  nodeID: string;
  nodeName: string;
  kind: KnowledgeKind;
  name: string;
  description: string;
  category: string;
  revision: string;
  updatedAt: string;
}

export interface KnowledgeSearchResult {
  entries: KnowledgeSearchEntry[];
  unavailable: string[];
  next: number | null;
}

export interface KnowledgeFile {
  path: string;
  bytes: number;
}

export interface KnowledgeDocument {
  entry: { id?: string; kind: KnowledgeKind; name: string; category: string; revision: string };
  body: string;
  truncated: boolean;
  files: KnowledgeFile[];
}

export interface KnowledgeRevision {
  revision: string;
  updatedAt: string;
  withdrawnAt: string | null;
  origin: string | null;
  body: string;
}

export interface MemoryEntry {
  id: string;
  revision: string;
  name: string;
  description: string;
  category: string;
  body: string;
  projectID: string | null;
}

export interface ProjectRules {
  body: string;
  revision: string;
  path: string;
}

export type KnowledgeNoteKind = 'goal' | 'decision' | 'constraint' | (string & {});

/** What the conversation hands to the capture dialog. */
export interface KnowledgeCaptureSource {
  conversationTitle?: string;
  conversationID?: string;
  projectID?: string | null;
  projectName?: string;
  originLabel?: string;
  excerpt: string;
  noteKind?: KnowledgeNoteKind | null;
  noteID?: string;
  sourceRevision?: string;
  sourceQuote?: string;
}

export type ResourceDirectoryStatus = 'current' | 'stale' | 'offline' | 'unsupported' | 'unknown' | 'timeout';
export type ResourceDirectoryState = 'unconfigured' | 'scanning' | 'ready' | 'partial' | 'error';

export interface ResourceCapability {
  id: string;
  name: string;
  status: 'available' | 'unavailable' | (string & {});
  version?: string | null;
}

export interface ResourceDirectoryHead {
  state: ResourceDirectoryState;
  workspaceID?: string | null;
  workspaceName?: string | null;
  error?: string | null;
  capabilities?: ResourceCapability[];
  checkedAt?: string | null;
}

export interface ResourceDirectoryNode {
  nodeID: string;
  status: ResourceDirectoryStatus;
  head?: ResourceDirectoryHead;
}

/** A project as the snapshot carries it: an open record. */
export type SnapshotProject = Readonly<Record<string, unknown>>;

/** The snapshot's projects are open records; these views read id, name and directory. */
export function projectSummaries(projects: readonly SnapshotProject[]): ProjectSummary[] {
  const summaries: ProjectSummary[] = [];
  for (const project of projects) {
    const { id, name, directory } = project;
    if (typeof id !== 'string' || typeof name !== 'string') continue;
    summaries.push(typeof directory === 'string' ? { id, name, directory } : { id, name });
  }
  return summaries;
}

/** The snapshot's resource directory; anything that is not a list of Node entries counts as empty. */
export function resourceDirectoryNodes(value: unknown): ResourceDirectoryNode[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (node): node is ResourceDirectoryNode =>
      typeof node === 'object' && node !== null && typeof (node as ResourceDirectoryNode).nodeID === 'string',
  );
}
