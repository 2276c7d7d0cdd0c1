// The owner's hold on this device's queue: the polled snapshot, the write whose outcome is not
// known yet, and the entry being refused. Writes go through the workspace's busy gate; the pending
// write is mirrored in a ref so that a second control in the same tick is refused before a render.
import { useCallback, useEffect, useRef, useState } from 'react';

import { apiPath } from '../../shell/api-path';
import type { NodeQueueEntry } from '../../records/network';
import type { Task } from '../../records/task';
import {
  type NodeQueueSnapshot,
  type QueueOperation,
  mergeNodeQueueSnapshot,
  queueControlOperation,
  queuePauseOperation,
  runQueueOperation,
  startNodeQueuePolling,
} from './node-queue';
import type { ApiRequest } from './send-message';

export interface NodeQueueOptions {
  owner: boolean;
  localNodeID: string | undefined;
  api: ApiRequest;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
}

export interface NodeQueueState {
  nodeQueue: NodeQueueSnapshot | null;
  nodeQueueError: string;
  pendingQueueOperation: QueueOperation | null;
  rejectingEntry: NodeQueueEntry | null;
  setRejectingEntry: (entry: NodeQueueEntry | null) => void;
  pollNodeQueue: () => void;
  runQueue: (operation: QueueOperation) => Promise<boolean>;
  controlQueueEntry: (entry: NodeQueueEntry, action: string, reason?: string) => Promise<boolean>;
  pauseNodeQueue: (paused: boolean) => Promise<boolean>;
  /** Repeats the write whose outcome is unknown; a success also ends a refusal in progress. */
  retryPendingOperation: () => Promise<boolean>;
  stopQueuedTask: (task: Task) => Promise<boolean>;
}

export function useNodeQueue({ owner, localNodeID, api, perform }: NodeQueueOptions): NodeQueueState {
  const [nodeQueue, setNodeQueue] = useState<NodeQueueSnapshot | null>(null);
  const [nodeQueueError, setNodeQueueError] = useState('');
  const [pendingQueueOperation, setPendingState] = useState<QueueOperation | null>(null);
  const [rejectingEntry, setRejectingEntry] = useState<NodeQueueEntry | null>(null);
  const pending = useRef<QueueOperation | null>(null);
  const snapshot = useRef<NodeQueueSnapshot | null>(null);
  snapshot.current = nodeQueue;
  const pollRef = useRef<(() => Promise<void>) | null>(null);
  const apiRef = useRef(api);
  apiRef.current = api;

  const setPending = useCallback((operation: QueueOperation | null) => {
    pending.current = operation;
    setPendingState(operation);
  }, []);

  useEffect(() => {
    // A queue belongs to one device: another local node (or a user who is not the owner) starts
    // from nothing, and a write still unconfirmed against the old queue is not retried on the new.
    setNodeQueue(null);
    setNodeQueueError('');
    setPending(null);
    setRejectingEntry(null);
    if (!owner) return undefined;
    const poller = startNodeQueuePolling({
      api: (...args) => apiRef.current(...args),
      onSnapshot: (reply) => {
        setNodeQueue((held) => mergeNodeQueueSnapshot(held, reply));
        setNodeQueueError('');
      },
      onError: setNodeQueueError,
    });
    pollRef.current = poller.pollNow;
    return () => {
      poller.stop();
      pollRef.current = null;
    };
  }, [owner, localNodeID, setPending]);
  const pollNodeQueue = useCallback(() => void pollRef.current?.(), []);

  const runQueue = useCallback(
    (operation: QueueOperation) =>
      perform(async () => {
        try {
          await runQueueOperation(apiRef.current, operation, setPending);
        } finally {
          pollNodeQueue();
        }
      }),
    [perform, pollNodeQueue, setPending],
  );

  const controlQueueEntry = useCallback(
    async (entry: NodeQueueEntry, action: string, reason?: string) => {
      if (!snapshot.current || pending.current) return false;
      return runQueue(queueControlOperation(snapshot.current, entry, action, reason));
    },
    [runQueue],
  );

  const pauseNodeQueue = useCallback(
    async (paused: boolean) => {
      if (!snapshot.current || pending.current) return false;
      return runQueue(queuePauseOperation(snapshot.current, paused));
    },
    [runQueue],
  );

  const retryPendingOperation = useCallback(async () => {
    const operation = pending.current;
    if (!operation) return false;
    const ok = await runQueue(operation);
    if (ok) setRejectingEntry(null);
    return ok;
  }, [runQueue]);

  const stopQueuedTask = useCallback(
    (task: Task) =>
      perform(async () => {
        try {
          await apiRef.current(apiPath`/tasks/${task.id}/stop`, {});
        } finally {
          pollNodeQueue();
        }
      }),
    [perform, pollNodeQueue],
  );

  return {
    nodeQueue,
    nodeQueueError,
    pendingQueueOperation,
    rejectingEntry,
    setRejectingEntry,
    pollNodeQueue,
    runQueue,
    controlQueueEntry,
    pauseNodeQueue,
    retryPendingOperation,
    stopQueuedTask,
  };
}
