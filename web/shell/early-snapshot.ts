// The desktop's first snapshot, asked for while the application's modules are still loading. The
// service keeps its sessions in memory and a desktop session never outlives it, so the desktop's
// first load always signs in first: starting that here overlaps the sign-in and the snapshot
// with the page's own start instead of following its first render.
import { apiReadIfChanged } from './api';
import { isDesktop, signInDesktop } from './bridge';

export type SnapshotRead<T> = Awaited<ReturnType<typeof apiReadIfChanged<T>>>;

let pending: Promise<SnapshotRead<unknown>> | undefined;

export function startEarlySnapshot(): void {
  if (!isDesktop || pending) return;
  pending = signInDesktop().then(() => apiReadIfChanged('/bootstrap', null));
  // Its failure belongs to the load that takes it.
  pending.catch(() => undefined);
}

// The early snapshot, once, for the first full load; every later load asks the service itself.
export function takeEarlySnapshot<T>(): Promise<SnapshotRead<T>> | undefined {
  const taken = pending as Promise<SnapshotRead<T>> | undefined;
  pending = undefined;
  return taken;
}
