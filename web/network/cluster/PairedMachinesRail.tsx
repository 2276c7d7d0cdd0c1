// The inspector's paired machines: connected ones always shown, offline ones behind a disclosure,
// and at most one details panel open across the rail.
import { ChevronRight, Radio } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';

import type { Node } from '../../records/network';
import { t } from '../../shell/messages';
import { useNow } from '../../shell/widgets';
import { splitNodesByConnection } from '../node-presence';
import { MachineCard } from './MachineCard';
import type { PairedMachinesRailProps } from '../../workspace/mounts/mount-props';
import '../network.css';

export const RAIL_CLOCK_MS = 5_000;

export function PairedMachinesRail({ nodes, items, connected, owner, remark, remove }: PairedMachinesRailProps) {
  const now = useNow(true, RAIL_CLOCK_MS);
  const [openID, setOpenID] = useState<string | null>(null);
  const [offlineOpen, setOfflineOpen] = useState(false);

  const groups = splitNodesByConnection(nodes);

  // A panel whose machine left the list, or went offline behind a closed group, has no row left.
  const openNode = openID === null ? undefined : nodes.find((node) => node.id === openID);
  const openStillShown = openNode !== undefined && ((openNode.online && openNode.channelReady) || offlineOpen);
  useEffect(() => {
    if (openID !== null && !openStillShown) setOpenID(null);
  }, [openID, openStillShown]);

  const openChange = useCallback((nodeID: string, open: boolean) => setOpenID((current) => (open ? nodeID : current === nodeID ? null : current)), []);

  const card = (node: Node) => (
    <MachineCard
      key={node.id}
      node={node}
      items={items}
      now={now}
      connected={connected}
      owner={owner}
      remark={remark}
      remove={remove}
      open={openID === node.id && openStillShown}
      openChange={openChange}
    />
  );

  return (
    <section className="paired-machines" aria-label={t('已配对机器')}>
      <header className="paired-machines-heading">
        <Radio size={14} aria-hidden="true" />
        <h3>{t('已配对机器')}</h3>
        <span>{nodes.length}</span>
      </header>
      <div className="paired-machines-group">
        <div className="paired-machines-group-title">
          <span className={connected ? 'status-dot online' : 'status-dot'} aria-hidden="true" />
          <span>{connected ? t('已连接') : t('状态待确认')}</span>
          <span>{groups.connected.length}</span>
        </div>
        {groups.connected.length > 0 ? <ul>{groups.connected.map(card)}</ul> : <p className="muted">{t('暂无已连接机器')}</p>}
      </div>
      <div className="paired-machines-group">
        <button type="button" className="paired-machines-group-title" aria-expanded={offlineOpen} onClick={() => setOfflineOpen((value) => !value)}>
          <ChevronRight size={13} className={offlineOpen ? 'turned' : undefined} aria-hidden="true" />
          <span>{t('离线')}</span>
          <span>{groups.offline.length}</span>
        </button>
        {offlineOpen && (groups.offline.length > 0 ? <ul>{groups.offline.map(card)}</ul> : <p className="muted">{t('暂无离线机器')}</p>)}
      </div>
    </section>
  );
}
