// The local service's reports of where each task's files stand. The transfer store of the files
// subsystem keeps them current; the workspace reads the same snapshots for its journeys and trails.

/** One task whose files are meant: a conversation's own task, or one workflow step's execution. */
export interface TransferRoute {
  scope: string;
  taskID: string;
}

export interface FileDelivery {
  peerNodeID: string;
  state: 'waiting' | 'sending' | 'complete' | 'failed' | (string & {});
  bytes: number;
  error?: string;
}

export interface TaskFile {
  id: string;
  name: string;
  bytes: number;
  state: 'receiving' | 'complete' | 'remote' | 'failed' | (string & {});
  receivedBytes?: number;
  sourceNodeID?: string;
  sourcePath?: string;
  error?: string;
  deliveries?: FileDelivery[];
}

export interface TransferRouteState {
  inputs: TaskFile[];
  results: TaskFile[];
  canSave: boolean;
  canPublish: boolean;
  canRetry: boolean;
}

/** What the transfer store publishes per route; replaced on every change, never edited. */
export interface TransferSnapshot {
  route: TransferRoute;
  value: TransferRouteState | null;
  loading: boolean;
  fresh: boolean;
  error: string | null;
  revision: number;
}

/** Two routes with the same key are the same route. */
export function transferRouteKey(route: TransferRoute): string {
  return `${route.scope}:${route.taskID}`;
}

export function emptyTransferSnapshot(route: TransferRoute): TransferSnapshot {
  return { route: { scope: route.scope, taskID: route.taskID }, value: null, loading: false, fresh: false, error: null, revision: 0 };
}
