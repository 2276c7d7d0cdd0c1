// Which entries the quick-access palette lists for a query, and in what order.

export type PaletteEntryKind = 'action' | 'draft' | 'conversation';

export const PALETTE_ACTION_IDS = [
  'new-conversation',
  'search-conversations',
  'focus-composer',
  'attention',
  'models',
  'knowledge',
  'queue',
  'diagnostics',
  'trash',
  'shortcuts',
  'templates',
  'find-current',
  'export-conversation',
  'project-changes',
] as const;

export type PaletteActionID = (typeof PALETTE_ACTION_IDS)[number];

const ACTION_IDS: ReadonlySet<string> = new Set(PALETTE_ACTION_IDS);
const OWNER_ACTIONS: ReadonlySet<string> = new Set(['knowledge', 'queue', 'trash', 'project-changes']);

export interface PaletteEntry {
  kind: PaletteEntryKind;
  id: string;
  label: string;
  detail?: string;
  shortcut?: string;
  keywords?: readonly string[];
  disabled: boolean;
  ownerOnly?: boolean;
  run: () => void;
}

export const PALETTE_RESULT_LIMIT = 40;

export function paletteEntryKey(entry: Pick<PaletteEntry, 'kind' | 'id'>): string {
  return `${entry.kind === 'action' ? 'action' : 'conversation'}:${entry.id}`;
}

const KIND_ORDER: Record<PaletteEntryKind, number> = { action: 0, draft: 1, conversation: 2 };

function fold(text: string): string {
  return text.normalize('NFKC').toLowerCase();
}

// Folded once per entry: the palette folds thousands of entries on every key otherwise.
const folded = new WeakMap<PaletteEntry, { label: string; all: string }>();

function foldedOf(entry: PaletteEntry): { label: string; all: string } {
  let value = folded.get(entry);
  if (!value) {
    value = { label: fold(entry.label), all: fold([entry.label, entry.detail ?? '', ...(entry.keywords ?? [])].join(' ')) };
    folded.set(entry, value);
  }
  return value;
}

export function isAdmittedEntry(entry: PaletteEntry, owner: boolean): boolean {
  if (!entry.id || entry.label.trim() === '') return false;
  if (entry.kind === 'action' && !ACTION_IDS.has(entry.id)) return false;
  if (owner) return true;
  return !entry.ownerOnly && !(entry.kind === 'action' && OWNER_ACTIONS.has(entry.id));
}

export function paletteResults(entries: readonly PaletteEntry[], query: string, owner: boolean, limit = PALETTE_RESULT_LIMIT): PaletteEntry[] {
  const admitted = entries
    .map((entry, index) => ({ entry, index }))
    .filter(({ entry }) => isAdmittedEntry(entry, owner))
    .sort((a, b) => KIND_ORDER[a.entry.kind] - KIND_ORDER[b.entry.kind] || a.index - b.index);
  const seen = new Set<string>();
  const unique: PaletteEntry[] = [];
  for (const { entry } of admitted) {
    const key = paletteEntryKey(entry);
    if (seen.has(key)) continue;
    seen.add(key);
    unique.push(entry);
  }
  const terms = fold(query).trim().split(/\s+/).filter(Boolean);
  if (terms.length === 0) return unique.slice(0, limit);
  const matching = unique.filter((entry) => {
    const haystack = foldedOf(entry).all;
    return terms.every((term) => haystack.includes(term));
  });
  const inLabel = (entry: PaletteEntry) => terms.every((term) => foldedOf(entry).label.includes(term));
  const first = matching.filter(inLabel);
  const rest = matching.filter((entry) => !inLabel(entry));
  return [...first, ...rest].slice(0, limit);
}
