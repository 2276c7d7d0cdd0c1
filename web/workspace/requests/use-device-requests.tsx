// The workspace's requests about this device and its peers: the node queue and the selected
// conversation's entry in it, the network actions of the devices page with their two dialogs
// (a crowded queue's confirmation and the revoke of a trusted device), and the writes of the
// device's profile and of a peer's remark.
import { type ReactNode, useCallback, useMemo } from 'react';

import type { NodeQueueEntry } from '../../records/network';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import type { ConversationItem } from '../records/conversation-items';
import type { NodeNameOf } from '../records/node-name';
import { type NetworkActions, type NodeProfile, createNetworkActions } from './network-actions';
import { queueEntryConversation } from './node-queue';
import { useQueueConfirmation } from './QueueConfirmationDialog';
import { useRevokeTrustDialog } from './RevokeTrustDialog';
import { WRITE_TIMEOUT_MS } from './send-message';
import { type NodeQueueState, useNodeQueue } from './use-node-queue';
import type { BusyGate } from './use-perform';

export interface DeviceRequestsInput {
  owner: boolean;
  localNodeID: string | undefined;
  gate: Pick<BusyGate, 'perform' | 'busy' | 'error' | 'setError'>;
  nodeName: NodeNameOf;
  items: readonly ConversationItem[];
  selected: ConversationItem | undefined;
}

export interface DeviceRequests {
  queue: NodeQueueState;
  /** The selected conversation's entry in this device's queue. */
  queueEntry: NodeQueueEntry | undefined;
  networkActions: NetworkActions;
  saveProfile: (profile: NodeProfile) => Promise<boolean>;
  saveRemark: (nodeID: string, remark: string | null) => Promise<boolean>;
  dialogs: ReactNode;
}

export function useDeviceRequests({ owner, localNodeID, gate, nodeName, items, selected }: DeviceRequestsInput): DeviceRequests {
  const { perform, busy, error, setError } = gate;
  const queue = useNodeQueue({ owner, localNodeID, api: apiRequest, perform });
  const { nodeQueue } = queue;
  const queueEntry = useMemo(
    () => (nodeQueue && selected ? nodeQueue.entries.find((entry) => queueEntryConversation(entry, items)?.key === selected.key) : undefined),
    [nodeQueue, selected, items],
  );
  const clearError = useCallback(() => setError(''), [setError]);
  const { confirmQueue, dialog: confirmation } = useQueueConfirmation();
  const { onRevokeTrust, dialog: revoke } = useRevokeTrustDialog({ api: apiRequest, perform, busy, error, nodeName, clearError });
  const networkActions = useMemo(
    () => createNetworkActions(apiRequest, perform, confirmQueue, (text) => t(text), onRevokeTrust),
    [perform, confirmQueue, onRevokeTrust],
  );
  const limit = { timeoutMilliseconds: WRITE_TIMEOUT_MS };
  return {
    queue,
    queueEntry,
    networkActions,
    saveProfile: (profile) => perform(() => apiRequest('/network/profile', profile, limit)),
    saveRemark: (nodeID, remark) => perform(() => apiRequest(apiPath`/network/nodes/${nodeID}/remark`, { remark }, limit)),
    dialogs: (
      <>
        {confirmation}
        {revoke}
      </>
    ),
  };
}
