// A streamed message is sent whole with every version, yet from one version to the next it mostly
// grows: its text and its parts' texts get longer, the rest stays. The live reader's thread sends
// the page each version as its change from the version it sent before; the page rebuilds it from
// its own copy of that version, so it never receives, copies or reads the whole text again, and
// every part that did not change stays the same object (views that compare by identity skip it).
//
// Both sides keep the last version of the same few messages: each keeps a message when it sends or
// rebuilds it, in the same order, and lets go of the one kept longest when too many are kept, so
// the two stay in step without talking about it.
import type { TaskMessage } from '../../records/task';
import { hasOwnKey, isPlainRecord } from '../own-key';
import { keepNewest } from './newest-kept';

export type Change =
  | { kind: 'same' }
  | { kind: 'value'; value: unknown }
  /** The previous text with `text` appended. */
  | { kind: 'append'; text: string }
  /** A record, field by field, in the new version's order. */
  | { kind: 'fields'; fields: [string, Change][] }
  /** A list, item by item; items past the previous list's end are values. */
  | { kind: 'items'; items: Change[] };

const same: Change = { kind: 'same' };

type Fields = Record<string, unknown>;

/** The change that turns `previous` into `next`. */
export function diffValue(previous: unknown, next: unknown): Change {
  if (previous === next) return same;
  if (typeof previous === 'string' && typeof next === 'string') {
    return previous !== '' && next.length > previous.length && next.startsWith(previous)
      ? { kind: 'append', text: next.slice(previous.length) }
      : { kind: 'value', value: next };
  }
  if (Array.isArray(previous) && Array.isArray(next)) {
    const items = next.map((item, index) => (index < previous.length ? diffValue(previous[index], item) : { kind: 'value', value: item } as Change));
    return items.length === previous.length && items.every((item) => item.kind === 'same') ? same : { kind: 'items', items };
  }
  if (isPlainRecord(previous) && isPlainRecord(next)) {
    const previousKeys = Object.keys(previous);
    const keys = Object.keys(next);
    const fields = keys.map((key): [string, Change] => [key, hasOwnKey(previous, key) ? diffValue(previous[key], next[key]) : { kind: 'value', value: next[key] }]);
    const unchanged = keys.length === previousKeys.length && keys.every((key, index) => key === previousKeys[index]) && fields.every(([, change]) => change.kind === 'same');
    return unchanged ? same : { kind: 'fields', fields };
  }
  return { kind: 'value', value: next };
}

export type Path = (string | number)[];

/** Text appended at a place in the message (a field name or list index at each step). */
export interface Appended {
  path: Path;
  text: string;
}

/** What a rebuilt version changed: the texts appended, and the places given a new value. */
export interface Growth {
  appended: Appended[];
  replaced: Path[];
}

class OutOfStep extends Error {}

/** `previous` with `change` applied; what changed is added to `growth`. */
export function applyChange(previous: unknown, change: Change, growth: Growth = { appended: [], replaced: [] }, path: Path = []): unknown {
  switch (change.kind) {
    case 'same':
      return previous;
    case 'value':
      growth.replaced.push(path);
      return change.value;
    case 'append':
      if (typeof previous !== 'string') throw new OutOfStep(`no text to append to at ${path.join('.')}`);
      growth.appended.push({ path, text: change.text });
      return previous + change.text;
    case 'items': {
      if (!Array.isArray(previous)) throw new OutOfStep(`no list at ${path.join('.')}`);
      return change.items.map((item, index) => {
        if (item.kind !== 'value' && index >= previous.length) throw new OutOfStep(`no item ${index} at ${path.join('.')}`);
        return applyChange(previous[index], item, growth, [...path, index]);
      });
    }
    case 'fields': {
      if (!isPlainRecord(previous)) throw new OutOfStep(`no record at ${path.join('.')}`);
      const next: Fields = {};
      for (const [key, field] of change.fields) {
        const known = hasOwnKey(previous, key);
        if (field.kind !== 'value' && !known) throw new OutOfStep(`no field ${key} at ${path.join('.')}`);
        const value = applyChange(known ? previous[key] : undefined, field, growth, [...path, key]);
        // Defined rather than assigned, so that a "__proto__" field of parsed JSON stays an own field.
        Object.defineProperty(next, key, { value, writable: true, enumerable: true, configurable: true });
      }
      return next;
    }
  }
}

/** How many messages each side keeps the last version of. */
export const MESSAGES_KEPT = 16;

/** The last versions both sides keep, by message key; the one kept longest goes first. */
class KeptMessages {
  private readonly messages = new Map<string, TaskMessage>();

  get(key: string): TaskMessage | undefined {
    return this.messages.get(key);
  }

  keep(key: string, message: TaskMessage): void {
    keepNewest(this.messages, key, message, MESSAGES_KEPT);
  }

  clear(): void {
    this.messages.clear();
  }
}

/** One message version as it crosses to the page: whole, or as its change from the one sent before. */
export type MessageUpdate = { key: string; message: TaskMessage } | { key: string; change: Change };

/** The sending side. */
export function createMessageEncoder() {
  const kept = new KeptMessages();
  return {
    encode(key: string, message: TaskMessage): MessageUpdate {
      const base = kept.get(key);
      kept.keep(key, message);
      return base === undefined ? { key, message } : { key, change: diffValue(base, message) };
    },
    /** The page lost step: what follows is sent whole. */
    clear: () => kept.clear(),
  };
}

// What the last few rebuilt versions of a message changed, step by step. The page may draw only
// every second or third version, so a reader asks what changed since the version it last read; the
// steps are kept, not the versions, so no version is held on to for it.
const STEPS_KEPT = 16;

/** One message's recent steps: `steps[i]` turned version `first + i` into the next. */
interface Lineage {
  first: number;
  steps: Growth[];
}

const lineageOf = new WeakMap<TaskMessage, { lineage: Lineage; index: number }>();

function recordStep(base: TaskMessage, message: TaskMessage, growth: Growth): void {
  const known = lineageOf.get(base);
  const continues = known !== undefined && known.index === known.lineage.first + known.lineage.steps.length;
  const lineage = continues ? known.lineage : { first: 0, steps: [] };
  const index = continues ? known.index : 0;
  if (!continues) lineageOf.set(base, { lineage, index });
  lineage.steps.push(growth);
  if (lineage.steps.length > STEPS_KEPT) {
    lineage.steps.shift();
    lineage.first += 1;
  }
  lineageOf.set(message, { lineage, index: index + 1 });
}

const unchanged: Growth = { appended: [], replaced: [] };

const isWithin = (path: Path, place: Path) => place.length <= path.length && place.every((key, index) => key === path[index]);

/**
 * Steps in order as one: a place given a new value covers whatever was appended within it before
 * or after, since its new value holds all of that.
 */
function joinedSteps(steps: Growth[]): Growth {
  if (steps.length === 1) return steps[0]!;
  const replaced: Path[] = [];
  let appended: Appended[] = [];
  for (const step of steps) {
    for (const place of step.replaced) {
      if (replaced.some((earlier) => isWithin(place, earlier))) continue;
      appended = appended.filter(({ path }) => !isWithin(path, place));
      for (let index = replaced.length - 1; index >= 0; index -= 1) if (isWithin(replaced[index]!, place)) replaced.splice(index, 1);
      replaced.push(place);
    }
    for (const item of step.appended) if (!replaced.some((place) => isWithin(item.path, place))) appended.push(item);
  }
  return { appended, replaced };
}

/**
 * What changed from `from` to `message` when the page rebuilt `message` from that very version, in
 * one step or in a few; null when it did not (the two may differ anywhere).
 */
export function growthSince(message: TaskMessage, from: TaskMessage): Growth | null {
  if (message === from) return unchanged;
  const to = lineageOf.get(message);
  const since = lineageOf.get(from);
  if (to === undefined || since === undefined || to.lineage !== since.lineage) return null;
  const { first, steps } = to.lineage;
  if (since.index >= to.index || since.index < first) return null;
  return joinedSteps(steps.slice(since.index - first, to.index - first));
}

/** The receiving side; `decode` throws when the two sides are out of step. */
export function createMessageDecoder() {
  const kept = new KeptMessages();
  return {
    decode(update: MessageUpdate): TaskMessage {
      if ('message' in update) {
        kept.keep(update.key, update.message);
        return update.message;
      }
      const base = kept.get(update.key);
      if (base === undefined) throw new OutOfStep(`no version of ${update.key} is kept`);
      const growth: Growth = { appended: [], replaced: [] };
      const message = applyChange(base, update.change, growth) as TaskMessage;
      if (message !== base) recordStep(base, message, growth);
      kept.keep(update.key, message);
      return message;
    },
    clear: () => kept.clear(),
  };
}
