// Removing a paired device stops the work it sent here, so the devices page asks first.
import { type ReactNode, useCallback, useState } from 'react';

import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import { Button, Modal } from '../../shell/widgets';
import { type ApiRequest, WRITE_TIMEOUT_MS } from './send-message';

export interface RevokeTrustDialogOptions {
  api: ApiRequest;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  busy: boolean;
  error: string;
  nodeName: (nodeID: string) => string;
  /** The workspace's error belongs to an earlier write; the dialog opens without it. */
  clearError: () => void;
}

export function revokeTrust(api: ApiRequest, nodeID: string): Promise<unknown> {
  return api(apiPath`/network/trusted/${nodeID}/revoke`, { confirmed: true }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
}

export function useRevokeTrustDialog({ api, perform, busy, error, nodeName, clearError }: RevokeTrustDialogOptions): {
  onRevokeTrust: (nodeID: string) => void;
  dialog: ReactNode;
} {
  const [nodeID, setNodeID] = useState<string | null>(null);
  const onRevokeTrust = useCallback(
    (id: string) => {
      clearError();
      setNodeID(id);
    },
    [clearError],
  );
  const close = () => {
    if (!busy) setNodeID(null);
  };
  const confirm = async (id: string) => {
    // A failed revoke keeps the dialog open with the reason, so the person can try again.
    if (await perform(() => revokeTrust(api, id))) setNodeID((current) => (current === id ? null : current));
  };

  const dialog =
    nodeID === null ? null : (
      <Modal title={t('删除配对机器')} subtitle={nodeName(nodeID)} close={close}>
        <p>{t('将取消与这台机器的配对。由它发来且仍在本机执行的任务将停止。')}</p>
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="modal-actions">
          <Button onClick={close} disabled={busy}>
            {t('取消')}
          </Button>
          <Button variant="danger" disabled={busy} onClick={() => void confirm(nodeID)}>
            {t('确认删除')}
          </Button>
        </div>
      </Modal>
    );
  return { onRevokeTrust, dialog };
}
