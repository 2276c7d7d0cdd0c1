// The React side of a transfer store: each view watches its routes for as long as it shows them.
import { useCallback, useEffect, useMemo, useRef, useSyncExternalStore } from 'react';

import { emptyTransferSnapshot, type TransferRoute, type TransferSnapshot, transferRouteKey } from '../../records/task-files';
import type { TransferStore } from './transfer-store';

function distinctRoutes(routes: readonly TransferRoute[]): TransferRoute[] {
  const seen = new Set<string>();
  return routes.filter((route) => {
    const key = transferRouteKey(route);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

export function createTransferHooks(store: TransferStore) {
  function useTaskFileTransfers(routes: readonly TransferRoute[], revision?: unknown): readonly TransferSnapshot[] {
    const keys = distinctRoutes(routes).map(transferRouteKey).join('\n');
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the keys stand for the routes
    const shown = useMemo(() => distinctRoutes(routes), [keys]);
    const list = useRef<readonly TransferSnapshot[]>([]);
    const subscribe = useCallback(
      (changed: () => void) => {
        const stops = shown.map((route) => store.subscribe(route, changed));
        return () => stops.forEach((stop) => stop());
      },
      [shown],
    );
    const read = useCallback(() => {
      const next = shown.map((route) => store.snapshot(route));
      const before = list.current;
      if (next.length !== before.length || next.some((snapshot, index) => snapshot !== before[index])) list.current = next;
      return list.current;
    }, [shown]);
    const snapshots = useSyncExternalStore(subscribe, read, read);

    const lastRevision = useRef<{ value: unknown } | null>(null);
    useEffect(() => {
      const before = lastRevision.current;
      lastRevision.current = { value: revision };
      if (before !== null && !Object.is(before.value, revision)) shown.forEach((route) => store.revalidate(route));
    }, [revision, shown]);
    return snapshots;
  }

  function useRequestedTransfers(): readonly TransferRoute[] {
    return useSyncExternalStore(store.subscribeRequested, store.requested, store.requested);
  }

  function useTaskFileRoute(scope: string, taskID: string, revision?: unknown, enabled = true): TransferSnapshot {
    const routes = useMemo(() => (enabled ? [{ scope, taskID }] : []), [enabled, scope, taskID]);
    const [snapshot] = useTaskFileTransfers(routes, revision);
    const empty = useMemo(() => emptyTransferSnapshot({ scope, taskID }), [scope, taskID]);
    return snapshot ?? empty;
  }

  return { useTaskFileTransfers, useRequestedTransfers, useTaskFileRoute };
}
