// The delivery receipt above a conversation that is not a workflow: where its request stands in
// this device's queue, on its way to another device, or with a Brain.
import { LoaderCircle } from 'lucide-react';

import type { NodeQueueEntry } from '../../records/network';
import { t } from '../../shell/messages';
import type { ConversationItem } from '../records/conversation-items';
import { isConversationFailed } from '../records/conversation-status';
import { conversationDispatchStatus } from '../records/dispatch-status';
import { isRedundantDispatchStatus } from '../records/status-texts';
import { formatShortDateTime } from '../messages/short-date';

export interface TaskReceiptProps {
  item: ConversationItem;
  /** The event stream is connected and no load failed. */
  connected: boolean;
  peerReachable: (nodeID: string) => boolean;
  queueEntry?: NodeQueueEntry;
  queueConfirmed: boolean;
  openDiagnostics?: (nodeID: string) => void;
}

export function TaskReceipt({ item, connected, peerReachable, queueEntry, queueConfirmed, openDiagnostics }: TaskReceiptProps) {
  const outgoing = item.remote?.direction === 'outgoing' ? item.remote : undefined;
  const status = conversationDispatchStatus(item, {
    queueEntry,
    connected: connected && (!outgoing || peerReachable(outgoing.targetNodeID)),
    queueConfirmed,
  });
  if (!status) return null;
  if (item.localTask?.state === 'accepted' && !item.localTask.remoteOrigin) return null;
  if (isRedundantDispatchStatus(item, status)) return null;
  const updated = status.updatedAt ? formatShortDateTime(status.updatedAt) : '';
  return (
    <div role="status" aria-live="polite" className={`task-receipt ${status.tone}${isConversationFailed(item) ? ' is-failed' : ''}`}>
      {status.syncing ? <LoaderCircle className="spin" size={14} aria-hidden="true" /> : null}
      <strong>{status.label}</strong>
      {status.detail ? <span>{status.detail}</span> : null}
      {updated ? <small>{t('更新于 {{value1}}', { value1: updated })}</small> : null}
      {outgoing && openDiagnostics ? (
        <button type="button" className="text-button" onClick={() => openDiagnostics(outgoing.targetNodeID)}>
          {t('连接诊断')}
        </button>
      ) : null}
    </div>
  );
}
