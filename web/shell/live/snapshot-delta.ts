// A snapshot read again every few seconds mostly repeats the last one. The reader off the page's
// thread parses it and compares it with the read before, field by field and, in lists of records
// with ids, record by record; only what changed crosses back to the page, which takes the rest
// from its own copy of the previous read. Thousands of unchanged records are then neither parsed
// nor copied on the page's thread.
import { hasOwnKey, isPlainRecord, setOwnValue } from '../own-key';

/** A list item: the previous read's item at `reuse`, or a new value. */
export type ItemDelta = { reuse: number } | { value: unknown };

export type FieldDelta = { kind: 'same' } | { kind: 'value'; value: unknown } | { kind: 'items'; items: ItemDelta[] };

/** The fields of the new read in their order, each relative to the previous read. */
export interface SnapshotDelta {
  fields: [string, FieldDelta][];
}

/** A read as the comparing side keeps it: each field's text and, for record lists, each record's. */
export interface ComparedRead {
  fieldTexts: Map<string, string>;
  itemTexts: Map<string, Map<string, { index: number; text: string }>>;
}

type Fields = Record<string, unknown>;

/** The ids of a list whose every item is a record with its own text id, none repeated; else null. */
function recordIDs(value: unknown): string[] | null {
  if (!Array.isArray(value) || value.length === 0) return null;
  const ids: string[] = [];
  const seen = new Set<string>();
  for (const item of value) {
    if (!isPlainRecord(item) || !hasOwnKey(item, 'id') || typeof item.id !== 'string' || seen.has(item.id)) return null;
    seen.add(item.id);
    ids.push(item.id);
  }
  return ids;
}

/**
 * Compares a parsed read with the previous one (null when there is none the page holds too).
 * Returns the delta for the page and what to compare the next read with; null when the read is
 * not a record at all.
 */
export function compareRead(previous: ComparedRead | null, value: unknown): { delta: SnapshotDelta; compared: ComparedRead } | null {
  if (!isPlainRecord(value)) return null;
  const compared: ComparedRead = { fieldTexts: new Map(), itemTexts: new Map() };
  const fields: [string, FieldDelta][] = [];
  for (const key of Object.keys(value)) {
    const field = value[key];
    const ids = recordIDs(field);
    if (ids) {
      const before = previous?.itemTexts.get(key);
      const texts = new Map<string, { index: number; text: string }>();
      let same = before !== undefined && before.size === ids.length;
      const items: ItemDelta[] = (field as unknown[]).map((item, index) => {
        const text = JSON.stringify(item);
        texts.set(ids[index]!, { index, text });
        const known = before?.get(ids[index]!);
        if (known && known.text === text) {
          if (known.index !== index) same = false;
          return { reuse: known.index };
        }
        same = false;
        return { value: item };
      });
      compared.itemTexts.set(key, texts);
      fields.push([key, same ? { kind: 'same' } : { kind: 'items', items }]);
      continue;
    }
    const text = JSON.stringify(field) ?? 'undefined';
    compared.fieldTexts.set(key, text);
    const known = previous?.fieldTexts.get(key);
    fields.push([key, known === text ? { kind: 'same' } : { kind: 'value', value: field }]);
  }
  return { delta: { fields }, compared };
}

/**
 * The new read built from the previous one and a delta against it; unchanged fields and records
 * are the previous read's own objects. Throws when the delta refers to something the previous
 * read lacks (the two sides fell out of step).
 */
export function applySnapshotDelta(previous: Fields | null, delta: SnapshotDelta): Fields {
  const next: Fields = {};
  const previousField = (key: string): unknown => {
    if (previous === null || !hasOwnKey(previous, key)) throw new Error(`the previous read has no field ${key}`);
    return previous[key];
  };
  for (const [key, field] of delta.fields) {
    let value: unknown;
    if (field.kind === 'same') value = previousField(key);
    else if (field.kind === 'value') value = field.value;
    else {
      const items = field.items.some((item) => 'reuse' in item) ? previousField(key) : [];
      value = field.items.map((item) => {
        if (!('reuse' in item)) return item.value;
        if (!Array.isArray(items) || item.reuse >= items.length) throw new Error(`the previous read has no item ${item.reuse} of ${key}`);
        return items[item.reuse];
      });
    }
    setOwnValue(next, key, value);
  }
  return next;
}

/** A read the comparing side fetches itself: a GET of `fetch`, or a POST of `body` as JSON. */
export interface FetchOrder {
  fetch: string;
  body?: unknown;
  limitMilliseconds: number;
}

export interface ReaderRequest {
  token: number;
  /** The read's text, or the order to fetch it from the service first. */
  text: string | FetchOrder;
  /** The read the delta is to be taken against (the page holds it), or null for none. */
  base: number | null;
  /** False when the page parsed the text itself and the comparing side only keeps it. */
  answer: boolean;
  /** True when a read whose text equals that of `base` is to be answered as unchanged. */
  skipUnchanged?: boolean;
}

/** A fetch that gave no read: the service refused it, or it never arrived. */
export type FetchFailure = { kind: 'refused'; status: number; text: string } | { kind: 'failed'; timedOut: boolean; message: string };

export interface ReaderAnswer {
  token: number;
  /** Null when the text is not a JSON record, when it is unchanged, or when the fetch failed. */
  delta: SnapshotDelta | null;
  /** The text equals that of the read asked against; the comparing side still holds that read. */
  unchanged?: boolean;
  /** The fetch failed; the comparing side still holds the read asked against. */
  failure?: FetchFailure;
}

/** The comparing side: keeps the last read and answers each request against it. */
export function createReadComparer(): (request: ReaderRequest & { text: string }) => ReaderAnswer | null {
  let held: { token: number; text: string; compared: ComparedRead } | null = null;
  return ({ token, text, base, answer, skipUnchanged }) => {
    const against = held !== null && held.token === base ? held : null;
    if (skipUnchanged && against !== null && against.text === text) return answer ? { token, delta: null, unchanged: true } : null;
    let result: ReturnType<typeof compareRead> = null;
    try {
      result = compareRead(against?.compared ?? null, JSON.parse(text));
    } catch {
      result = null;
    }
    held = result ? { token, text, compared: result.compared } : null;
    return answer ? { token, delta: result?.delta ?? null } : null;
  };
}
