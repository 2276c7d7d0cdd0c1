// Matching a query against the segments of conversations, and how a hit reads: its snippet and the
// place it was found.
import { t } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';
import type { SearchTargetKind } from './highlights';
import { searchPattern } from './highlights';
import type { SearchDocument, SearchSegment } from './search-segments';

export interface SearchHit extends SearchSegment {
  start: number;
  end: number;
}

/** Conversation key → its hits in segment order; conversations without a hit have no entry. */
export type SearchMatches = ReadonlyMap<string, readonly SearchHit[]>;

/** Each segment contributes its first match only: that is all a row or the result bar shows. */
export function searchHits(index: readonly SearchDocument[], query: string): Map<string, SearchHit[]> {
  const matches = new Map<string, SearchHit[]>();
  const global = searchPattern(query);
  if (!global) return matches;
  const pattern = new RegExp(global.source, 'iu');
  for (const document of index) {
    const hits: SearchHit[] = [];
    for (const segment of document.segments) {
      const found = pattern.exec(segment.text);
      if (found) hits.push({ ...segment, start: found.index, end: found.index + found[0].length });
    }
    if (hits.length > 0) matches.set(document.key, hits);
  }
  return matches;
}

const placeless: readonly SearchTargetKind[] = ['title', 'device', 'directory'];

/** The hit worth showing first: one inside the transcript, else whatever matched. */
export function preferredHit(hits: readonly SearchHit[]): SearchHit | undefined {
  return hits.find((hit) => !placeless.includes(hit.target.kind)) ?? hits[0];
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/** The match with `width` characters either side, never cutting a character in half. */
export function searchSnippet(hit: Pick<SearchHit, 'text' | 'start' | 'end'>, width = 42): string {
  const { text } = hit;
  let start = Math.max(0, hit.start - width);
  let end = Math.min(text.length, hit.end + width);
  if (start > 0 && isLowSurrogate(text.charCodeAt(start))) start -= 1;
  if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) end += 1;
  const body = text.slice(start, end).replace(/\s+/gu, ' ');
  return `${start > 0 ? '…' : ''}${body}${end < text.length ? '…' : ''}`;
}

const kindLabels: Readonly<Record<SearchTargetKind, string>> = {
  requirement: '需求正文',
  response: '执行结果',
  plan: '计划说明',
  step: '步骤结果',
  queued: '待执行消息',
  message: '回答正文',
  summary: '执行结果',
  title: '会话标题',
  device: '设备名称',
  directory: '工作目录',
};

export function searchPlaceLabel(hit: Pick<SearchHit, 'round' | 'target'>): string {
  const kind = ownValue(kindLabels, hit.target.kind);
  const parts = [
    hit.round === undefined ? '' : t('第 {{count}} 轮', { count: hit.round }),
    kind === undefined ? '' : t(kind),
    hit.target.kind === 'step' && hit.target.attempt !== undefined ? t('第 {{count}} 次执行', { count: hit.target.attempt }) : '',
  ];
  return parts.filter((part) => part !== '').join(' · ');
}
