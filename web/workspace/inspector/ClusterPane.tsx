// The inspector's cluster tab: this device's queue (for the owner) and the paired devices.
import type { ReactNode } from 'react';

import type { Node } from '../../records/network';
import { t } from '../../shell/messages';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { ConversationItem } from '../records/conversation-items';

export interface ClusterPaneProps {
  owner: boolean;
  queuePanel: ReactNode;
  peers: readonly Node[];
  items: readonly ConversationItem[];
  fresh: boolean;
  onRemarkNode: (nodeID: string) => void;
  onRemoveNode: (nodeID: string) => void;
  onOpenNetwork: () => void;
}

export function ClusterPane(props: ClusterPaneProps) {
  const { PairedMachinesRail } = useWorkspaceMounts();
  return (
    <div className="inspector-pane inspector-pane-cluster">
      {props.owner ? props.queuePanel : <p className="inspector-note">{t('本机队列由 Node 所有者管理。')}</p>}
      {props.peers.length > 0 && PairedMachinesRail ? (
        <PairedMachinesRail nodes={props.peers} items={props.items} connected={props.fresh} owner={props.owner} remark={props.onRemarkNode} remove={props.onRemoveNode} />
      ) : (
        <section className="inspector-section inspector-no-peers">
          <p className="inspector-note">{t('暂无已配对远端设备')}</p>
          {props.owner ? (
            <button type="button" className="text-button" onClick={props.onOpenNetwork}>
              {t('管理设备')}
            </button>
          ) : null}
        </section>
      )}
    </div>
  );
}
