// The page's one transfer store, reading "/task-files/{scope}/{taskID}" through the service client.
import { ApiError, apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import type { TransferRoute, TransferRouteState } from '../../records/task-files';
import { createTransferStore, type RetrievalFailure } from './transfer-store';

const FETCH_LIMIT_MILLISECONDS = 15_000;

export function taskFileRoutePath(route: TransferRoute, ...segments: string[]): string {
  return apiPath('/task-files', route.scope, route.taskID, ...segments);
}

export const taskFileTransfers = createTransferStore({
  load: (route, signal) => apiRequest<TransferRouteState>(taskFileRoutePath(route), undefined, { signal }),
});

if (typeof document !== 'undefined') {
  taskFileTransfers.setVisible(document.visibilityState !== 'hidden');
  document.addEventListener('visibilitychange', () => taskFileTransfers.setVisible(document.visibilityState !== 'hidden'));
}

export const refreshTaskFileRoute = (route: TransferRoute) => taskFileTransfers.refresh(route);
export const resetTaskFileTransfers = () => taskFileTransfers.reset();

/**
 * A refusal ends a retrieval; a time-out, a server failure, or a status that says the request may
 * still be going on (408, 409: a retrieval may be under way, 429) leaves it pending. Every other
 * 4xx is a refusal, not only 403 and 404: a refused retrieval's file stays "remote", so nothing
 * would ever settle it, and it would hold one of the 64 pending places for good.
 */
export function isDefinitiveFetchFailure(error: unknown): boolean {
  if (!(error instanceof ApiError)) return false;
  return error.status >= 400 && error.status < 500 && ![408, 409, 429].includes(error.status);
}

export function describeFetchFailure(error: unknown): RetrievalFailure {
  const message = error instanceof Error && error.message ? error.message : t('文件取回未确认，请重试。');
  return { message, definitive: isDefinitiveFetchFailure(error) };
}

export async function requestTaskFileFetch(route: TransferRoute, fileID: string): Promise<void> {
  const started = await taskFileTransfers.retrieve(
    route,
    fileID,
    () => apiRequest(taskFileRoutePath(route, 'fetch'), { fileID }, { timeoutMilliseconds: FETCH_LIMIT_MILLISECONDS }),
    describeFetchFailure,
  );
  if (!started) throw new Error(t('正在取回的文件较多，请等待完成后再试。'));
}
