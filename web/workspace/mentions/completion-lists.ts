// The entries each completion menu lists: workspace files, knowledge entries and devices.
import type { KnowledgeEntry } from '../../records/knowledge';
import type { Node } from '../../records/network';
import { t } from '../../shell/messages';
import type { DevicePresence } from '../mounts/mount-props';
import { isSafeWorkspacePath, isSecretFilePath } from '../drafts/workspace-path';
import { nodeLabel } from '../records/node-name';
import { fuzzyScore } from './fuzzy';

export const FILE_SEARCH_LIMIT = 100;
export const MENU_ENTRY_LIMIT = 10;
export const DEVICE_ENTRY_LIMIT = 8;

export interface ProjectFileEntry {
  name: string;
  path: string;
  directory: boolean;
  bytes?: number;
}

/** The folder and search text of the file request for a typed query. */
export function fileRequest(query: string): { path: string; search: string } {
  const cleaned = query.replace(/\\/g, '/').trim().replace(/^\/+/, '').trim();
  const safe = (path: string) => (isSafeWorkspacePath(path) ? path : '');
  if (cleaned.endsWith('/')) return { path: safe(cleaned.replace(/\/+$/, '')), search: '' };
  const slash = cleaned.lastIndexOf('/');
  if (slash > 0) return { path: safe(cleaned.slice(0, slash)), search: cleaned.slice(slash + 1).slice(0, FILE_SEARCH_LIMIT) };
  return { path: '', search: cleaned.slice(0, FILE_SEARCH_LIMIT) };
}

const HIDDEN_SEGMENTS = new Set(['.git', 'node_modules', '.data', '.codex', '.agents', '.tarnwey-knowledge']);

export function isListableFile(entry: ProjectFileEntry): boolean {
  if (!isSafeWorkspacePath(entry.path) || isSecretFilePath(entry.path)) return false;
  return !entry.path.split('/').some((segment) => HIDDEN_SEGMENTS.has(segment.toLowerCase()));
}

export function rankFiles(entries: readonly ProjectFileEntry[], query: string): ProjectFileEntry[] {
  const kept = entries.filter(isListableFile);
  const cleaned = query.replace(/\\/g, '/').trim();
  if (cleaned === '' || cleaned.endsWith('/')) {
    return [...kept]
      .sort((a, b) => Number(a.directory) - Number(b.directory) || a.path.localeCompare(b.path))
      .slice(0, MENU_ENTRY_LIMIT);
  }
  const last = cleaned.slice(cleaned.lastIndexOf('/') + 1);
  const scored: { entry: ProjectFileEntry; score: number }[] = [];
  for (const entry of kept) {
    const scores = [fuzzyScore(last, entry.name), fuzzyScore(cleaned, entry.path)].filter((score): score is number => score !== null);
    if (scores.length === 0) continue;
    scored.push({ entry, score: Math.min(...scores) + (entry.directory ? 18 : 0) });
  }
  return scored
    .sort((a, b) => a.score - b.score || a.entry.path.localeCompare(b.entry.path))
    .slice(0, MENU_ENTRY_LIMIT)
    .map(({ entry }) => entry);
}

export type KnowledgeKindFilter = 'all' | 'memory' | 'skill';

export function rankKnowledge(
  entries: readonly KnowledgeEntry[],
  query: string,
  kind: KnowledgeKindFilter,
  projectID: string | null,
): KnowledgeEntry[] {
  const scored: { entry: KnowledgeEntry; score: number }[] = [];
  for (const entry of entries) {
    if (entry.withdrawnAt || entry.error) continue;
    if (kind !== 'all' && entry.kind !== kind) continue;
    if (projectID && entry.projectID && entry.projectID !== projectID) continue;
    let score: number | null = 0;
    if (query.trim() !== '') {
      const candidates = [
        fuzzyScore(query, entry.name),
        withOffset(fuzzyScore(query, entry.category ?? ''), 12),
        withOffset(fuzzyScore(query, entry.description ?? ''), 28),
      ].filter((value): value is number => value !== null);
      score = candidates.length ? Math.min(...candidates) : null;
    }
    if (score === null) continue;
    if (projectID && entry.projectID === projectID) score -= 3;
    scored.push({ entry, score });
  }
  return scored
    .sort(
      (a, b) =>
        a.score - b.score ||
        timeOf(b.entry.updatedAt) - timeOf(a.entry.updatedAt) ||
        a.entry.name.localeCompare(b.entry.name, 'zh-CN'),
    )
    .slice(0, MENU_ENTRY_LIMIT)
    .map(({ entry }) => entry);
}

function withOffset(score: number | null, offset: number): number | null {
  return score === null ? null : score + offset;
}

function timeOf(value: unknown): number {
  const time = typeof value === 'string' ? Date.parse(value) : NaN;
  return Number.isNaN(time) ? -Infinity : time;
}

export function rankDevices(peers: readonly Node[], query: string, localID: string | undefined): Node[] {
  const lower = query.trim().toLocaleLowerCase('zh-CN');
  return peers
    .filter((node) => node.trusted && node.id !== localID && nodeLabel(node).toLocaleLowerCase('zh-CN').includes(lower))
    .sort(
      (a, b) =>
        timeOf(b.lastUsedAt) - timeOf(a.lastUsedAt) ||
        Number(b.online && b.channelReady) - Number(a.online && a.channelReady) ||
        timeOf(b.lastSeen) - timeOf(a.lastSeen) ||
        nodeLabel(a).localeCompare(nodeLabel(b), 'zh-CN'),
    )
    .slice(0, DEVICE_ENTRY_LIMIT);
}

/** The warning under a device whose reports cannot be trusted now; empty while they are fresh and healthy. */
export function deviceFreshnessText(presence: DevicePresence): string {
  if (presence.health) return presence.health;
  if (presence.loadFresh && presence.queueFresh) return '';
  return presence.loadFresh ? t('队列信息未提供或待更新') : t('负载等待更新');
}
