// Category paths of the knowledge library: slash-separated folders that must also be safe as
// folder names on Windows, since the service may file entries under them on disk.
import type { KnowledgeKind, KnowledgeNoteKind } from '../../records/knowledge';
import { t } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';

export const knowledgeLimits = Object.freeze({ bodyChars: 32_000, rulesChars: 24_000 });

export const CATEGORY_PATH_MAX = 240;
const SEGMENT_MAX = 64;

// con, prn, aux, nul, com1-9, lpt1-9, alone or followed by "." and anything.
const RESERVED_DEVICE = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i;
const FORBIDDEN = /[\\:\u0000-\u001f\u007f]/;

function isReservedDeviceName(segment: string): boolean {
  return RESERVED_DEVICE.test(segment);
}

function isSafeSegment(segment: string): boolean {
  return (
    segment !== '' &&
    segment !== '.' &&
    segment !== '..' &&
    !segment.endsWith('.') &&
    !/\s$/.test(segment) &&
    !isReservedDeviceName(segment)
  );
}

/** Applied to an already trimmed text. */
export function isKnowledgeCategoryPath(text: string): boolean {
  if (text.length < 1 || text.length > CATEGORY_PATH_MAX) return false;
  if (FORBIDDEN.test(text)) return false;
  return text.split('/').every(isSafeSegment);
}

/** One safe path segment made from free text (a project name, say). */
export function sanitizeCategorySegment(text: string, fallback = 'General'): string {
  const cleaned = text
    .replace(/[\\/:\u0000-\u001f\u007f]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/[.\s]+$/, '');
  if (cleaned === '' || cleaned === '.' || cleaned === '..' || isReservedDeviceName(cleaned)) return fallback;
  return Array.from(cleaned).slice(0, SEGMENT_MAX).join('');
}

const NOTE_LEAVES: Readonly<Record<string, string>> = {
  decision: '决定',
  constraint: '约束',
  goal: '目标',
};

/** The category proposed for a new entry; the words follow the interface language. */
export function defaultKnowledgeCategory(
  kind: KnowledgeKind,
  projectName?: string | null,
  noteKind?: KnowledgeNoteKind | null,
): string {
  const projectPart = projectName ? sanitizeCategorySegment(projectName, '') : '';
  if (kind === 'skill') {
    const path = projectPart ? `Skills/${projectPart}` : 'Skills';
    return isKnowledgeCategoryPath(path) ? path : 'Skills';
  }
  const leaf = t((noteKind && ownValue(NOTE_LEAVES, noteKind)) || '经验');
  const path = [t('项目'), projectPart, leaf].filter(Boolean).join('/');
  return isKnowledgeCategoryPath(path) ? path : 'Wiki';
}
