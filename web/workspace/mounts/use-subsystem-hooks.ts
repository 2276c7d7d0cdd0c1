// The hooks of the subsystem folders that the workspace calls every render. A hook nobody provided
// is replaced by a stand-in that reports nothing, so the order of hooks never changes.
import { useLayoutEffect, useMemo, useRef } from 'react';

import { emptyTransferSnapshot, type TransferRoute, transferRouteKey } from '../../records/task-files';
import { useWorkspaceMounts } from './mounts';
import type {
  AttentionController,
  NodeActivityState,
  UseAttention,
  UseNodeActivity,
  UseNodeTelemetryMap,
  UseRequestedTransfers,
  UseTaskFileTransfers,
} from './mount-props';

const NO_ATTENTION: AttentionController = { snapshot: null };
export const NO_ACTIVITY: NodeActivityState = { snapshot: null, now: 0, visible: false, loading: false };
const NO_ROUTES: readonly TransferRoute[] = Object.freeze([]);

const useNoAttention: UseAttention = () => NO_ATTENTION;
const useNoNodeActivity: UseNodeActivity = () => NO_ACTIVITY;
const useNoRequestedTransfers: UseRequestedTransfers = () => NO_ROUTES;
const NO_TELEMETRY: ReadonlyMap<string, unknown> = new Map();
const useNoNodeTelemetry: UseNodeTelemetryMap = () => NO_TELEMETRY;
// Every route stays without a value: nothing loads, and the list keeps its identity while the
// routes keep their keys.
const useNoTaskFileTransfers: UseTaskFileTransfers = (routes) => {
  const keys = routes.map(transferRouteKey).join('\n');
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the keys stand for the routes
  return useMemo(() => routes.map(emptyTransferSnapshot), [keys]);
};

export interface SubsystemHooks {
  useAttention: UseAttention;
  useNodeActivity: UseNodeActivity;
  useTaskFileTransfers: UseTaskFileTransfers;
  useRequestedTransfers: UseRequestedTransfers;
  useNodeTelemetryMap: UseNodeTelemetryMap;
}

export function useSubsystemHooks(): SubsystemHooks {
  const mounts = useWorkspaceMounts();
  return {
    useAttention: mounts.useAttention ?? useNoAttention,
    useNodeActivity: mounts.useNodeActivity ?? useNoNodeActivity,
    useTaskFileTransfers: mounts.useTaskFileTransfers ?? useNoTaskFileTransfers,
    useRequestedTransfers: mounts.useRequestedTransfers ?? useNoRequestedTransfers,
    useNodeTelemetryMap: mounts.useNodeTelemetryMap ?? useNoNodeTelemetry,
  };
}

/** The transfer states of one user on one device are not another's: a change of either forgets
 * them all before the next paint. */
export function useTransferReset(identityKey: string): void {
  const reset = useWorkspaceMounts().resetTaskFileTransfers;
  const shown = useRef(identityKey);
  useLayoutEffect(() => {
    if (shown.current === identityKey) return;
    shown.current = identityKey;
    reset?.();
  }, [identityKey, reset]);
}
