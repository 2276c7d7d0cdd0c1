// Which Wiki and Skill entries the engine's tools on this device read, per entry and revision,
// with how much of each file was read.
import type { KnowledgeReadEntry, KnowledgeUsage } from '../context/context-records';

export type { KnowledgeReadEntry, KnowledgeUsage };

export interface KnowledgeFileRead {
  file: string;
  operations: ('read' | 'materialize')[];
  readCount: number;
  materializeCount: number;
  totalBytes: number;
  totalCharacters: number | null;
  coveredEnd: number;
  complete: boolean;
  lastAt: string;
}

export interface KnowledgeReadGroup {
  key: string;
  id: string;
  kind: string;
  name: string;
  description?: string;
  category?: string;
  sourceNodeID: string;
  brainID: string | null;
  revision: string;
  readsCount: number;
  totalBytes: number;
  lastAt: string;
  files: KnowledgeFileRead[];
}

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** How far a file is read without a gap from its start. */
export function coveredEnd(ranges: readonly [number, number][]): number {
  let end = 0;
  for (const [start, stop] of [...ranges].sort((a, b) => a[0] - b[0])) {
    if (start > end) break;
    end = Math.max(end, stop);
  }
  return end;
}

interface FileAccumulator {
  read: KnowledgeFileRead;
  ranges: [number, number][];
}

export function groupKnowledgeReads(entries: readonly KnowledgeReadEntry[]) {
  const groups = new Map<string, { group: KnowledgeReadGroup; files: Map<string, FileAccumulator> }>();
  for (const entry of entries) {
    const { reference } = entry;
    const key = [reference.brainID ?? 'local', reference.nodeID, reference.id, entry.revision].join(':');
    let slot = groups.get(key);
    if (!slot) {
      slot = {
        group: {
          key, id: reference.id, kind: entry.kind, name: entry.name, sourceNodeID: reference.nodeID, brainID: reference.brainID ?? null,
          revision: entry.revision, readsCount: 0, totalBytes: 0, lastAt: entry.at, files: [],
        },
        files: new Map(),
      };
      groups.set(key, slot);
    }
    const { group } = slot;
    const bytes = isCount(entry.contentBytes) ? entry.contentBytes : 0;
    group.readsCount += 1;
    group.totalBytes += bytes;
    if (entry.at > group.lastAt) group.lastAt = entry.at;
    if (!group.description && entry.description) group.description = entry.description;
    if (!group.category && entry.category) group.category = entry.category;
    let file = slot.files.get(entry.file);
    if (!file) {
      file = {
        read: { file: entry.file, operations: [], readCount: 0, materializeCount: 0, totalBytes: 0, totalCharacters: null, coveredEnd: 0, complete: false, lastAt: entry.at },
        ranges: [],
      };
      slot.files.set(entry.file, file);
    }
    const read = file.read;
    if (entry.operation === 'materialize') read.materializeCount += 1;
    else read.readCount += 1;
    read.totalBytes += bytes;
    if (entry.at > read.lastAt) read.lastAt = entry.at;
    if (read.totalCharacters === null && isCount(entry.totalCharacters)) read.totalCharacters = entry.totalCharacters;
    if (isCount(entry.totalCharacters)) file.ranges.push([entry.offset, entry.nextOffset ?? entry.totalCharacters]);
  }
  const items = [...groups.values()].map(({ group, files }) => {
    group.files = [...files.values()]
      .map(({ read, ranges }) => {
        read.operations = [...(read.readCount > 0 ? ['read' as const] : []), ...(read.materializeCount > 0 ? ['materialize' as const] : [])];
        read.coveredEnd = coveredEnd(ranges);
        read.complete = read.totalCharacters !== null && read.coveredEnd >= read.totalCharacters;
        return read;
      })
      .sort((a, b) => (a.file < b.file ? -1 : a.file > b.file ? 1 : 0));
    return group;
  });
  items.sort((a, b) => (a.lastAt !== b.lastAt ? (a.lastAt < b.lastAt ? 1 : -1) : a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return {
    items,
    wikiCount: items.filter((group) => group.kind === 'memory').length,
    skillCount: items.filter((group) => group.kind === 'skill').length,
    totalReads: entries.length,
  };
}

const KB = 1024;
const MB = 1024 * 1024;

export function formatKnowledgeBytes(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${(bytes / KB).toFixed(1)} KB`;
  return `${(bytes / MB).toFixed(1)} MB`;
}

/** At most this many tasks are asked for their reads at once. */
export const KNOWLEDGE_TASK_LIMIT = 20;

export function knowledgeTaskIDs(taskIDs: readonly string[]): string[] {
  return [...new Set(taskIDs.filter((id) => id !== ''))].slice(0, KNOWLEDGE_TASK_LIMIT);
}
