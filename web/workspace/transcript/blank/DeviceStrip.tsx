// The device cards of the start page: the automatic choice for the owner, then this device and
// the peers. A click hands the device to the workspace, which steps its mode; files dropped on a
// card route there (locked here, preferred on a peer) while the composer takes the files.
import { Workflow } from 'lucide-react';
import { type DragEvent, useCallback, useRef, useState } from 'react';

import type { Node } from '../../../records/network';
import { t } from '../../../shell/messages';
import { hasDraggedFiles } from '../../../shell/dragged-files';
import type { RouteMode } from '../../mounts/mount-props';
import { useWorkspaceMounts } from '../../mounts/mounts';
import { nodeLabel } from '../../records/node-name';
import { type DeviceCard, deviceDetail } from './blank-rules';
import { useAddressDropTarget } from './use-address-drop-target';

export interface DeviceStripProps {
  cards: readonly DeviceCard[];
  owner: boolean;
  disabled: boolean;
  connected: boolean;
  now: number;
  onlineCount: number;
  targetNodeID: string | null;
  targetMode: RouteMode;
  onRouteNode: (node: Node | null, mode?: RouteMode | null) => void;
}

const LOCAL_NAME = '本机';

function leftCard(event: DragEvent<HTMLElement>): boolean {
  const next = event.relatedTarget;
  return !(next instanceof globalThis.Node && event.currentTarget.contains(next));
}

export function DeviceStrip({ cards, owner, disabled, connected, now, onlineCount, targetNodeID, targetMode, onRouteNode }: DeviceStripProps) {
  const { NodeAvatar, nodeLoad } = useWorkspaceMounts();
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const inactive = disabled || !owner;
  const onlineText = t('{{count}} 台在线', { count: onlineCount });
  const stripRef = useRef<HTMLDivElement>(null);
  const routeDropped = useCallback(
    (nodeID: string) => {
      const card = cards.find((entry) => entry.node.id === nodeID);
      if (card) onRouteNode(card.node, card.local ? 'locked' : 'preferred');
    },
    [cards, onRouteNode],
  );
  useAddressDropTarget({ stripRef, enabled: !inactive, onOver: setDropTarget, onDrop: routeDropped });

  const dragProps = (card: DeviceCard) =>
    inactive
      ? {}
      : {
          onDragEnter: (event: DragEvent<HTMLElement>) => {
            if (hasDraggedFiles(event.dataTransfer)) setDropTarget(card.node.id);
          },
          onDragOver: (event: DragEvent<HTMLElement>) => {
            if (!hasDraggedFiles(event.dataTransfer)) return;
            event.preventDefault();
            setDropTarget(card.node.id);
          },
          onDragLeave: (event: DragEvent<HTMLElement>) => {
            if (leftCard(event)) setDropTarget((current) => (current === card.node.id ? null : current));
          },
          onDrop: (event: DragEvent<HTMLElement>) => {
            if (!hasDraggedFiles(event.dataTransfer)) return;
            setDropTarget(null);
            routeDropped(card.node.id);
          },
        };

  return (
    <div ref={stripRef} className="mission-cluster-strip" role="group" aria-label={t('选择执行 Node')}>
      {owner ? (
        <button
          type="button"
          className={`mission-node-pill mission-node-auto${targetNodeID === null ? ' is-selected' : ''}`}
          aria-pressed={targetNodeID === null}
          title={t('自动分配到可用节点')}
          disabled={disabled}
          onClick={() => onRouteNode(null, null)}
        >
          <span className="mission-node-avatar">
            <Workflow size={15} aria-hidden="true" />
          </span>
          <span className="mission-node-copy">
            <strong>{t('自动调度')}</strong>
            <small>{onlineText}</small>
          </span>
        </button>
      ) : null}
      {cards.map((card) => {
        const name = nodeLabel(card.node);
        const detail = deviceDetail(card, nodeLoad, now, connected);
        const chosen = card.node.id === targetNodeID;
        const badge = chosen ? t(targetMode === 'locked' ? '锁定' : '首选') : card.local && name !== LOCAL_NAME ? t(LOCAL_NAME) : '';
        const classes = [
          'mission-node-pill',
          chosen ? 'is-selected' : '',
          chosen && targetMode === 'locked' ? 'is-locked' : '',
          card.online ? '' : 'is-offline',
          dropTarget === card.node.id ? 'is-drop-target' : '',
        ].filter(Boolean);
        const title = `${name} · ${detail}${owner ? `\n${t('点击切换执行目标，或将文件直接拖到设备卡片上')}` : ''}`;
        return (
          <button
            key={card.node.id}
            type="button"
            className={classes.join(' ')}
            aria-pressed={chosen}
            title={title}
            disabled={inactive}
            data-node-id={card.node.id}
            onClick={() => onRouteNode(card.node)}
            {...dragProps(card)}
          >
            <span className="mission-node-avatar">
              {NodeAvatar ? <NodeAvatar icon={card.node.icon} name={card.node.name} small /> : null}
              <span className="status-dot" data-online={card.online} aria-hidden="true" />
            </span>
            <span className="mission-node-copy">
              <strong>{name}</strong>
              <small>{detail}</small>
            </span>
            {badge ? <span className="mission-node-badge">{badge}</span> : null}
          </button>
        );
      })}
    </div>
  );
}
