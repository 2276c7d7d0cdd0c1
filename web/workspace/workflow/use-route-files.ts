// The task-file states of the routes an activity view shows. The task-file store belongs to the
// files subsystem and reaches the workspace through its mounts; without it there are no states.
import { useSubsystemHooks } from '../mounts/use-subsystem-hooks';
import { type ActivitySubject, activityRoutes } from './conversation-activity';
import type { FileRoute, RouteFilesState } from '../journey/transfers';

/** The states of `routes`, revalidated whenever `revision` changes. */
export function useRouteFiles(routes: readonly FileRoute[], revision: string): readonly RouteFilesState[] {
  return useSubsystemHooks().useTaskFileTransfers(routes, revision);
}

/** The routes whose files the user asked to fetch. */
export function useRequestedRoutes(): readonly FileRoute[] {
  return useSubsystemHooks().useRequestedTransfers();
}

/** The transfer states of a conversation's activity, with the requested routes they include. */
export function useActivityFiles(subject: ActivitySubject | undefined): { files: readonly RouteFilesState[]; requested: readonly FileRoute[]; revision: string } {
  const requested = useRequestedRoutes();
  const { routes, revision } = activityRoutes(subject, requested);
  return { files: useRouteFiles(routes, revision), requested, revision };
}
