// The file reads and saves this page performs against the user's own computer, for the node
// activity rail: a small observable list, replaced (never edited) on every change.

import { browserClock, type Clock } from '../shell/clock';

export const OFFICE_ERROR_CODES = [
  'office_destination_exists', 'office_too_large', 'office_invalid', 'office_encrypted', 'office_unsupported',
  'office_busy', 'office_timeout', 'office_unavailable', 'office_path', 'office_changed',
  'office_edit_unavailable', 'office_owner_only', 'office_project_missing', 'office_page', 'office_sheet',
] as const;
export type OfficeErrorCode = (typeof OFFICE_ERROR_CODES)[number];

export type LocalFileActivityKind = 'file-read' | 'file-save';
export type LocalFileActivityState = 'running' | 'completed' | 'failed';

export interface LocalFileActivityEntry {
  readonly id: string;
  readonly kind: LocalFileActivityKind;
  readonly state: LocalFileActivityState;
  readonly label?: string;
  readonly startedAt: number;
  readonly finishedAt?: number;
  readonly errorCode?: OfficeErrorCode;
}


// Controls and the bidirectional embeddings, overrides and isolates. Whatever else a name holds is
// its own, and drawing the label shows what would draw as nothing.
const LABEL_REMOVED = /[\u0000-\u001f\u007f\u202a-\u202e\u2066-\u2069]/g;

/** The last element of a name or path, cleaned for display; none when nothing usable remains. */
export function activityLabel(name: string): string | undefined {
  const pieces = name.replace(/\\/g, '/').split('/').filter((piece) => piece !== '');
  const last = (pieces[pieces.length - 1] ?? '').replace(LABEL_REMOVED, '').trim().slice(0, 80);
  if (last === '' || last === '.' || last === '..' || /^[a-z]:$/i.test(last)) return undefined;
  return last;
}

function isOfficeCode(text: string): text is OfficeErrorCode {
  return (OFFICE_ERROR_CODES as readonly string[]).includes(text);
}

/** A service error keeps its office code; every other failure reads as "office_unavailable". */
export function activityErrorCode(error: unknown): OfficeErrorCode {
  let text = '';
  if (typeof error === 'string') text = error;
  else if (typeof error === 'object' && error !== null) {
    const { code, message } = error as { code?: unknown; message?: unknown };
    if (typeof code === 'string') text = code;
    else if (typeof message === 'string') text = message;
  }
  return isOfficeCode(text) ? text : 'office_unavailable';
}

export interface LocalFileActivityOptions {
  limit?: number;
  completedMilliseconds?: number;
  /** The wall time of the entries and the timer that takes a completed one away. */
  clock?: Pick<Clock, 'now' | 'setTimeout' | 'clearTimeout'>;
}

export interface LocalFileActivity {
  getSnapshot: () => readonly LocalFileActivityEntry[];
  subscribe: (listener: () => void) => () => void;
  begin: (kind: LocalFileActivityKind, name: string) => string;
  finish: (id: string) => void;
  fail: (id: string, error: unknown) => void;
  dismiss: (id: string) => void;
  clear: () => void;
  run: <T>(kind: LocalFileActivityKind, name: string, work: () => Promise<T>) => Promise<T>;
}

export function createLocalFileActivity(options: LocalFileActivityOptions = {}): LocalFileActivity {
  const limit = Math.min(128, Math.max(1, Math.floor(options.limit ?? 32)));
  const completedMilliseconds = Math.max(0, options.completedMilliseconds ?? 2000);
  const clock = options.clock ?? browserClock;
  const now = () => clock.now();
  let entries: readonly LocalFileActivityEntry[] = Object.freeze([]);
  const listeners = new Set<() => void>();
  const timers = new Map<string, unknown>();
  let counter = 0;

  const publish = (next: LocalFileActivityEntry[]) => {
    entries = Object.freeze(next);
    for (const listener of [...listeners]) listener();
  };
  const cancelTimer = (id: string) => {
    const timer = timers.get(id);
    if (timer !== undefined) clock.clearTimeout(timer);
    timers.delete(id);
  };
  const replace = (id: string, change: (entry: LocalFileActivityEntry) => LocalFileActivityEntry) => {
    const index = entries.findIndex((entry) => entry.id === id);
    const entry = entries[index];
    if (!entry || entry.state !== 'running') return false;
    const next = [...entries];
    next[index] = Object.freeze(change(entry));
    publish(next);
    return true;
  };

  const dismiss = (id: string) => {
    if (!entries.some((entry) => entry.id === id)) return;
    cancelTimer(id);
    publish(entries.filter((entry) => entry.id !== id));
  };

  const begin = (kind: LocalFileActivityKind, name: string) => {
    counter += 1;
    const id = `local-activity-${counter}`;
    const next = [...entries];
    if (next.length >= limit) {
      // A completed entry goes first, then a failed one; only when all run does the oldest go.
      const completed = next.findIndex((entry) => entry.state === 'completed');
      const settled = next.findIndex((entry) => entry.state !== 'running');
      const victim = completed >= 0 ? completed : Math.max(0, settled);
      const [removed] = next.splice(victim, 1);
      if (removed) cancelTimer(removed.id);
    }
    const label = activityLabel(name);
    next.push(Object.freeze({ id, kind, state: 'running' as const, ...(label !== undefined ? { label } : {}), startedAt: now() }));
    publish(next);
    return id;
  };

  const finish = (id: string) => {
    if (!replace(id, (entry) => ({ ...entry, state: 'completed', finishedAt: now() }))) return;
    timers.set(id, clock.setTimeout(() => {
      timers.delete(id);
      dismiss(id);
    }, completedMilliseconds));
  };

  const fail = (id: string, error: unknown) => {
    replace(id, (entry) => ({ ...entry, state: 'failed', finishedAt: now(), errorCode: activityErrorCode(error) }));
  };

  return {
    getSnapshot: () => entries,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    begin,
    finish,
    fail,
    dismiss,
    clear: () => {
      for (const id of [...timers.keys()]) cancelTimer(id);
      if (entries.length > 0) publish([]);
    },
    run: async (kind, name, work) => {
      const id = begin(kind, name);
      try {
        const result = await work();
        finish(id);
        return result;
      } catch (error) {
        fail(id, error);
        throw error;
      }
    },
  };
}

/** The page's one list. */
export const localFileActivity = createLocalFileActivity();
