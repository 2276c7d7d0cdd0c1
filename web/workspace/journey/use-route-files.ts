// The task-file states of the routes an activity view shows. The task-file store belongs to the
// files subsystem and reaches the workspace through its mounts; without it there are no states.
import { useSubsystemHooks } from '../use-subsystem-hooks';
import type { FileRoute, RouteFilesState } from './transfers';

/** The states of `routes`, revalidated whenever `revision` changes. */
export function useRouteFiles(routes: readonly FileRoute[], revision: string): readonly RouteFilesState[] {
  return useSubsystemHooks().useTaskFileTransfers(routes, revision);
}

/** The routes whose files the user asked to fetch. */
export function useRequestedRoutes(): readonly FileRoute[] {
  return useSubsystemHooks().useRequestedTransfers();
}
