// Turns the knowledge report and the page's file activity into the operations the badges show.
import { knowledgeErrorText, officeErrorText } from '../../shell/api';
import { visibleName } from '../../shell/file-name';
import { t } from '../../shell/messages';
import { knowledgeActivityKey } from '../model-activity';
import type {
  ActivityOperation,
  KnowledgeActivity,
  LocalFileActivityEntry,
  NodeActivitySnapshot,
} from './node-activity-records';
import { ownValue } from '../../shell/own-key';

/** A completed knowledge operation stays this long after it completed, by the snapshot's clock. */
export const COMPLETED_KNOWLEDGE_MS = 3_000;
export const DISMISSED_KEY_LIMIT = 32;

const knowledgeLabels: Readonly<Record<string, string>> = {
  refresh: '更新目录',
  search: '查找知识',
  read: '读取知识',
  save: '保存记忆',
  rules: '保存说明',
  organize: '整理分类',
  share: '更新分享范围',
  register: '登记技能',
  remove: '移除条目',
  withdraw: '撤回记忆',
};

export function knowledgeLabel(action: string): string {
  const label = ownValue(knowledgeLabels, action);
  return label !== undefined ? t(label) : action;
}

export function knowledgeKey(entry: KnowledgeActivity): string {
  return knowledgeActivityKey({ id: entry.id, updatedAt: String(entry.updatedAt), occurrences: entry.occurrences ?? 0 });
}

export function knowledgeOperations(
  snapshot: NodeActivitySnapshot | null,
  now: number,
  dismissed: readonly string[],
): ActivityOperation[] {
  if (!snapshot) return [];
  const hidden = new Set(dismissed);
  const clock = snapshot.models?.sampledAt || now;
  return (snapshot.knowledge ?? [])
    .filter((entry) => !hidden.has(knowledgeKey(entry)))
    .filter((entry) => entry.status !== 'completed' || clock - (entry.completedAt || entry.updatedAt) < COMPLETED_KNOWLEDGE_MS)
    .map((entry) => ({
      id: entry.id,
      label: knowledgeLabel(entry.action),
      state: entry.status,
      action: entry.action,
      error: entry.error ? knowledgeErrorText(entry.error) : '',
      count: entry.activeCount || entry.occurrences || 0,
    }));
}

export function fileOperations(entries: readonly LocalFileActivityEntry[]): ActivityOperation[] {
  return entries.map((entry) => {
    const base = entry.kind === 'file-read' ? t('读取文件') : t('保存文件');
    return {
      id: entry.id,
      label: entry.label ? `${base} · ${visibleName(entry.label)}` : base,
      state: entry.state,
      action: entry.kind === 'file-read' ? 'read' : 'save',
      error: entry.errorCode ? officeErrorText(entry.errorCode) : '',
      count: 0,
    };
  });
}

/** The first running item, else the first not completed, else the first. */
export function shownOperation(items: readonly ActivityOperation[]): ActivityOperation | undefined {
  return items.find((item) => item.state === 'running') ?? items.find((item) => item.state !== 'completed') ?? items[0];
}

/** Adds a dismissed key at the end, dropping an equal one first and keeping the last 32. */
export function rememberDismissed(keys: readonly string[], key: string): string[] {
  return [...keys.filter((candidate) => candidate !== key), key].slice(-DISMISSED_KEY_LIMIT);
}

/** Keys whose entries a new snapshot no longer reports are forgotten. */
export function keepReportedKeys(keys: readonly string[], snapshot: NodeActivitySnapshot | null): readonly string[] {
  if (!snapshot) return keys;
  const reported = new Set((snapshot.knowledge ?? []).map(knowledgeKey));
  const kept = keys.filter((key) => reported.has(key));
  return kept.length === keys.length ? keys : kept;
}
