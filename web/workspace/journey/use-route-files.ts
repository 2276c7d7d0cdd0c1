// The task-file states of the routes an activity view shows. The task-file store belongs to the
// files subsystem and reaches the workspace through its mounts; without it there are no states.
import type { FileRoute, RouteFilesState } from './transfers';

const none: readonly RouteFilesState[] = [];
const noRoutes: readonly FileRoute[] = [];

/** The states of `routes`, revalidated whenever `revision` changes. */
export function useRouteFiles(_routes: readonly FileRoute[], _revision: string): readonly RouteFilesState[] {
  return none;
}

/** The routes whose files the user asked to fetch. */
export function useRequestedRoutes(): readonly FileRoute[] {
  return noRoutes;
}

export function routeKey(route: FileRoute): string {
  return `${route.scope}:${route.taskID}`;
}
