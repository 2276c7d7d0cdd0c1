// The small rules of the preview dialog: which family a path belongs to, names of copies and
// columns, the open-with entries and the quoted text.
import { t } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';

export const TABLE_PART_ROWS = 100;
export const TEXT_PART_CHARACTERS = 24_000;
export const MAX_SEARCH_MATCHES = 200;
export const MAX_QUOTE_SELECTION = 11_000;

/** Project files are saved in place; task files are never changed, an edit becomes a copy. */
export function isProjectFilePath(path: string): boolean {
  return path.startsWith('/projects/');
}

/** report.txt becomes report-copy.txt; a name without an extension stays as it is. */
export function copyName(name: string): string {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return name;
  return `${name.slice(0, dot)}-copy${name.slice(dot)}`;
}

/** A, B, ..., Z, AA, AB, ... for the column at this index (from 0). */
export function columnName(index: number): string {
  let name = '';
  for (let rest = index + 1; rest > 0; rest = Math.floor((rest - 1) / 26)) {
    name = String.fromCharCode(65 + ((rest - 1) % 26)) + name;
  }
  return name;
}

const BROWSER_EXTENSIONS = /\.(pdf|txt|md|csv|tsv|json|log|png|jpg|jpeg|gif|webp)$/i;
const BROWSER_NAMES: Readonly<Record<string, string>> = { chrome: 'Chrome', edge: 'Microsoft Edge' };

export interface OpenWithEntry {
  value: string;
  label: string;
}

export function openWithEntries(name: string, applications: readonly string[]): OpenWithEntry[] {
  const browsers = BROWSER_EXTENSIONS.test(name)
    ? applications.flatMap((id) => {
        const label = ownValue(BROWSER_NAMES, id);
        return label === undefined ? [] : [{ value: id, label }];
      })
    : [];
  return [{ value: 'default', label: t('默认应用') }, ...browsers, { value: 'choose', label: t('选择其他应用') }];
}

/** The file's name, " · " and the place when there is one, then the selection on its own line. */
export function previewQuoteText(name: string, place: string | null, selection: string): string {
  return `${name}${place ? ` · ${place}` : ''}\n${selection}`;
}

/** The offset of the part before this one: a table steps back by rows, text by characters. */
export function previousOffset(offset: number, table: boolean): number {
  return Math.max(0, offset - (table ? TABLE_PART_ROWS : TEXT_PART_CHARACTERS));
}

/** An action's failure as one line: an office code reads as its text, any other text as given. */
export function failureCode(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) {
    const code = (error as { code?: unknown }).code;
    return typeof code === 'string' ? code : error.message || 'office_unavailable';
  }
  return 'office_unavailable';
}
