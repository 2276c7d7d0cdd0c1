// Where each task's files stand, one shared report per route: loaded when a view watches the route,
// polled only while something moves or a retrieval is pending, never while the page is hidden.
import { structuralMerge } from '../../shell/live/structural-merge';
import { browserClock, type Clock } from '../../shell/clock';
import {
  emptyTransferSnapshot,
  type TaskFile,
  type TransferRoute,
  type TransferRouteState,
  type TransferSnapshot,
  transferRouteKey,
} from '../../records/task-files';

export const POLL_MILLISECONDS = 1500;
export const MAX_RUNNING_LOADS = 4;
export const MAX_PENDING_RETRIEVALS = 64;
const MAX_BACKOFF_MILLISECONDS = 30_000;
const ERROR_POLL_MILLISECONDS = 10_000;

type RetrievalPhase = 'dispatching' | 'accepted' | 'unknown';

export interface RetrievalFailure {
  message: string;
  /** The service surely refused: the retrieval ends instead of staying pending. */
  definitive: boolean;
}

export interface TransferStoreOptions {
  load: (route: TransferRoute, signal: AbortSignal) => Promise<TransferRouteState>;
  /** The wall time and the timers of the polling and its back-off. */
  clock?: Clock;
  pollMilliseconds?: number;
  maxInactive?: number;
}

export interface TransferStore {
  snapshot: (route: TransferRoute) => TransferSnapshot;
  subscribe: (route: TransferRoute, listener: () => void) => () => void;
  refresh: (route: TransferRoute) => void;
  revalidate: (route: TransferRoute) => void;
  requested: () => readonly TransferRoute[];
  subscribeRequested: (listener: () => void) => () => void;
  retrieve: (
    route: TransferRoute,
    fileID: string,
    send: () => Promise<unknown>,
    describe: (error: unknown) => RetrievalFailure,
  ) => Promise<boolean>;
  setVisible: (visible: boolean) => void;
  reset: () => void;
  epoch: () => number;
}

interface RouteEntry {
  readonly route: TransferRoute;
  snapshot: TransferSnapshot;
  readonly listeners: Set<() => void>;
  readonly requested: Set<string>;
  readonly pending: Set<string>;
  readonly phases: Map<string, RetrievalPhase>;
  readonly errors: Map<string, string>;
  version: number;
  generation: number;
  nextAt: number;
  failures: number;
  touched: number;
  startedAt: number;
  load: AbortController | null;
}

const NEVER = Number.POSITIVE_INFINITY;

function isLive(value: TransferRouteState): boolean {
  const moving = (file: TaskFile) =>
    file.state === 'receiving' || (file.deliveries ?? []).some((delivery) => delivery.state === 'waiting' || delivery.state === 'sending');
  return [...(value.inputs ?? []), ...(value.results ?? [])].some(moving);
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function createTransferStore(options: TransferStoreOptions): TransferStore {
  const clock = options.clock ?? browserClock;
  const now = () => clock.now();
  const poll = options.pollMilliseconds ?? POLL_MILLISECONDS;
  const maxInactive = options.maxInactive ?? 64;
  const routes = new Map<string, RouteEntry>();
  const requestedListeners = new Set<() => void>();
  let requestedRoutes: readonly TransferRoute[] = Object.freeze([]);
  let running = 0;
  let resets = 0;
  let touches = 0;
  let visible = true;
  let timer: unknown;

  const entryOf = (route: TransferRoute): RouteEntry => {
    const key = transferRouteKey(route);
    let entry = routes.get(key);
    if (!entry) {
      entry = {
        route: { scope: route.scope, taskID: route.taskID },
        snapshot: emptyTransferSnapshot(route),
        listeners: new Set(),
        requested: new Set(),
        pending: new Set(),
        phases: new Map(),
        errors: new Map(),
        version: 0,
        generation: 0,
        nextAt: NEVER,
        failures: 0,
        touched: 0,
        startedAt: Number.NEGATIVE_INFINITY,
        load: null,
      };
      routes.set(key, entry);
    }
    touches += 1;
    entry.touched = touches;
    return entry;
  };

  const isActive = (entry: RouteEntry) => entry.listeners.size > 0 || entry.pending.size > 0;

  const publish = (entry: RouteEntry, change: Partial<Omit<TransferSnapshot, 'route' | 'revision'>>) => {
    const before = entry.snapshot;
    const same = (Object.keys(change) as (keyof typeof change)[]).every((key) => Object.is(before[key], change[key]));
    if (same) return;
    entry.snapshot = { ...before, ...change, revision: before.revision + 1 };
    for (const listener of [...entry.listeners]) listener();
  };

  const publishRequested = () => {
    const next = [...routes.values()].filter((entry) => entry.requested.size > 0).map((entry) => entry.route);
    const same = next.length === requestedRoutes.length && next.every((route, index) => route === requestedRoutes[index]);
    if (same) return;
    requestedRoutes = Object.freeze(next);
    for (const listener of [...requestedListeners]) listener();
  };

  const disown = (entry: RouteEntry) => {
    entry.generation += 1;
    entry.load?.abort();
    entry.load = null;
  };

  const prune = () => {
    const resting = [...routes.entries()].filter(([, entry]) => !isActive(entry) && !entry.load);
    resting.sort(([, a], [, b]) => b.touched - a.touched);
    let forgotRequested = false;
    for (const [key, entry] of resting.slice(maxInactive)) {
      routes.delete(key);
      if (entry.requested.size > 0) forgotRequested = true;
    }
    if (forgotRequested) clock.setTimeout(publishRequested, 0);
  };

  const schedule = () => {
    if (timer !== undefined) clock.clearTimeout(timer);
    timer = undefined;
    if (!visible) return;
    const at = now();
    for (const entry of routes.values()) {
      if (running >= MAX_RUNNING_LOADS) break;
      if (isActive(entry) && !entry.load && entry.nextAt <= at) startLoad(entry);
    }
    if (running >= MAX_RUNNING_LOADS) return;
    let earliest = NEVER;
    for (const entry of routes.values()) {
      if (isActive(entry) && !entry.load) earliest = Math.min(earliest, entry.nextAt);
    }
    if (earliest !== NEVER) timer = clock.setTimeout(schedule, Math.max(1, earliest - now()));
  };

  const settleRetrievals = (entry: RouteEntry, value: TransferRouteState, sameVersion: boolean) => {
    for (const fileID of [...entry.requested]) {
      const file = (value.results ?? []).find((result) => result.id === fileID);
      const phase = entry.phases.get(fileID);
      // The file arriving shows that an uncertain request did reach the service.
      if (sameVersion && file?.state === 'receiving' && phase === 'unknown') entry.phases.set(fileID, 'accepted');
      const settled =
        sameVersion && entry.phases.get(fileID) !== 'dispatching' && (file?.state === 'complete' || entry.phases.get(fileID) === 'accepted');
      if (!settled) continue;
      if (file && file.state !== 'remote') entry.errors.delete(fileID);
      if (file?.state === 'complete' || file?.state === 'failed') {
        entry.pending.delete(fileID);
        entry.phases.delete(fileID);
      }
      if (file?.state === 'complete') {
        entry.requested.delete(fileID);
        entry.errors.delete(fileID);
      }
    }
  };

  const firstError = (entry: RouteEntry) => entry.errors.values().next().value ?? null;

  function startLoad(entry: RouteEntry) {
    const generation = entry.generation;
    const version = entry.version;
    const resetsAtStart = resets;
    const controller = new AbortController();
    entry.load = controller;
    entry.nextAt = NEVER;
    entry.startedAt = now();
    running += 1;
    publish(entry, { loading: entry.snapshot.value === null });
    const owned = () => resets === resetsAtStart && !controller.signal.aborted && entry.generation === generation;
    const due = (delay: number) => {
      entry.nextAt = Math.min(entry.nextAt, now() + delay);
    };
    let work: Promise<TransferRouteState>;
    try {
      work = options.load(entry.route, controller.signal);
    } catch (error) {
      work = Promise.reject(error);
    }
    void work
      .then(
        (report) => {
          if (!owned()) return;
          entry.failures = 0;
          const value = structuralMerge(entry.snapshot.value, report);
          settleRetrievals(entry, value, entry.version === version);
          publish(entry, { value, fresh: entry.errors.size === 0, loading: false, error: firstError(entry) });
          publishRequested();
          if (isLive(value) || entry.pending.size > 0) due(entry.errors.size > 0 ? Math.max(poll, ERROR_POLL_MILLISECONDS) : poll);
        },
        (error: unknown) => {
          if (!owned()) return;
          entry.failures += 1;
          publish(entry, { loading: false, fresh: false, error: errorText(error) });
          due(Math.min(MAX_BACKOFF_MILLISECONDS, poll * 2 ** Math.min(entry.failures - 1, 5)));
        },
      )
      .finally(() => {
        running -= 1;
        if (entry.load === controller) entry.load = null;
        prune();
        schedule();
      });
  }

  const refresh = (route: TransferRoute) => {
    const entry = entryOf(route);
    entry.nextAt = now();
    if (!visible) publish(entry, { fresh: false });
    schedule();
  };

  return {
    snapshot: (route) => entryOf(route).snapshot,
    subscribe: (route, listener) => {
      const entry = entryOf(route);
      if (entry.listeners.size === 0) entry.nextAt = now();
      entry.listeners.add(listener);
      schedule();
      return () => {
        if (!entry.listeners.delete(listener)) return;
        if (entry.listeners.size === 0 && entry.pending.size === 0) {
          disown(entry);
          entry.nextAt = NEVER;
          publish(entry, { fresh: false, loading: false });
        }
        prune();
      };
    },
    refresh,
    revalidate: (route) => {
      const entry = entryOf(route);
      entry.nextAt = Math.min(entry.nextAt, Math.max(now(), entry.startedAt + poll));
      schedule();
    },
    requested: () => requestedRoutes,
    subscribeRequested: (listener) => {
      requestedListeners.add(listener);
      return () => requestedListeners.delete(listener);
    },
    retrieve: async (route, fileID, send, describe) => {
      const resetsAtStart = resets;
      const entry = entryOf(route);
      if (entry.phases.get(fileID) === 'dispatching') return true;
      const pendingInAll = [...routes.values()].reduce((sum, each) => sum + each.pending.size, 0);
      if (!entry.pending.has(fileID) && pendingInAll >= MAX_PENDING_RETRIEVALS) return false;
      entry.requested.add(fileID);
      entry.pending.add(fileID);
      entry.phases.set(fileID, 'dispatching');
      entry.version += 1;
      entry.errors.delete(fileID);
      publishRequested();
      refresh(route);
      try {
        await send();
      } catch (error) {
        if (resets === resetsAtStart && entry.requested.has(fileID)) {
          const { message, definitive } = describe(error);
          if (definitive) {
            entry.pending.delete(fileID);
            entry.phases.delete(fileID);
          } else {
            entry.phases.set(fileID, 'unknown');
          }
          entry.version += 1;
          entry.errors.set(fileID, message);
          publish(entry, { fresh: false, error: message });
          refresh(route);
          prune();
        }
        throw error;
      }
      if (resets === resetsAtStart && entry.pending.has(fileID)) {
        entry.phases.set(fileID, 'accepted');
        entry.version += 1;
        refresh(route);
      }
      return true;
    },
    setVisible: (next) => {
      visible = next;
      for (const entry of routes.values()) {
        if (!isActive(entry)) continue;
        if (!next && entry.load) {
          disown(entry);
          publish(entry, { fresh: false, loading: false });
        }
        entry.nextAt = now();
      }
      schedule();
    },
    reset: () => {
      resets += 1;
      for (const entry of routes.values()) {
        disown(entry);
        entry.requested.clear();
        entry.pending.clear();
        entry.phases.clear();
        entry.errors.clear();
        entry.version += 1;
        entry.failures = 0;
        entry.nextAt = entry.listeners.size > 0 ? now() : NEVER;
        publish(entry, { value: null, loading: false, fresh: false, error: null });
      }
      publishRequested();
      prune();
      schedule();
    },
    epoch: () => resets,
  };
}
