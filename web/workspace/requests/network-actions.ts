// The device-network writes the devices page asks for; the workspace sends them through its busy gate.
import { apiPath } from '../../shell/api-path';
import { type ApiRequest, WRITE_TIMEOUT_MS } from './send-message';
import { type ConfirmQueue, submitWithQueueConfirmation } from './queue-confirmation';

export interface NetworkActions {
  onRequestPairing: (nodeID: string) => Promise<boolean>;
  onConfirmPairing: (id: string) => Promise<boolean>;
  onCancelPairing: (id: string) => Promise<boolean>;
  onCreateRemoteTask: (task: Record<string, unknown>) => Promise<boolean>;
  onSaveExecutionPolicy: (policy: Record<string, unknown>) => Promise<boolean>;
  /** Opens the confirmation; the revoke is sent only from there. */
  onRevokeTrust: (nodeID: string) => void;
}

/** This device's name and icon as the profile dialog saves them. */
export interface NodeProfile {
  name: string;
  icon: string;
}

export function createNetworkActions(
  api: ApiRequest,
  perform: (action: () => Promise<unknown>) => Promise<boolean>,
  confirmQueue: ConfirmQueue,
  translate: (text: string) => string,
  onRevokeTrust: (nodeID: string) => void,
): NetworkActions {
  const limit = { timeoutMilliseconds: WRITE_TIMEOUT_MS };
  return {
    onRequestPairing: (nodeID) => perform(() => api('/network/pairings', { nodeID }, limit)),
    onConfirmPairing: (id) => perform(() => api(apiPath`/network/pairings/${id}/confirm`, {}, limit)),
    onCancelPairing: (id) => perform(() => api(apiPath`/network/pairings/${id}/cancel`, {}, limit)),
    onCreateRemoteTask: (task) =>
      perform(() => submitWithQueueConfirmation(api, '/network/tasks', { ...task, confirmed: true }, confirmQueue, translate)),
    onSaveExecutionPolicy: (policy) => perform(() => api('/network/execution-policy', { ...policy, confirmed: true }, limit)),
    onRevokeTrust,
  };
}
