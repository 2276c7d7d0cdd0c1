// The workspace's view "network": discovery, this device's identity, the Brains and the nearby
// devices with their pairing state. Every request goes through the workspace's action runner.
import { Brain as BrainIcon, ChevronDown, Monitor, Pencil, Radio, ShieldCheck, WifiOff } from 'lucide-react';
import { useMemo, useRef } from 'react';

import type { NetworkSnapshot, Node } from '../../records/network';
import { t, translateServiceText } from '../../shell/messages';
import { useNow } from '../../shell/widgets';
import { QUEUE_REMINDER_THRESHOLD } from '../node-presence';
import { BrainTopologyCard } from './BrainTopologyCard';
import { LanAccessPanel } from './LanAccessPanel';
import { NetworkNodeCard, type DeviceActions } from './NetworkNodeCard';
import type { DevicesPageProps } from '../../workspace/mounts/mount-props';
import '../network.css';
import '../settings-pages.css';

export type { DevicesPageProps };

/** Every device the snapshot knows: this one, the paired ones, then the nearby ones. */
export function knownNodes(network: NetworkSnapshot): Node[] {
  return [network.local, ...(network.paired ?? []), ...network.nearby].filter((node): node is Node => Boolean(node));
}

function needsClock(network: NetworkSnapshot): boolean {
  return network.brains.some((brain) => (brain.workers ?? []).length > 0) || network.brainTasks.some((task) => Boolean(task.retryNotBefore));
}

function DiscoveryStatus({ status, serviceType }: { status: string | undefined; serviceType: string | undefined }) {
  const online = status === 'online';
  return (
    <div className={online ? 'discovery-status online' : 'discovery-status'}>
      {online ? <Radio size={18} aria-hidden="true" /> : <WifiOff size={18} aria-hidden="true" />}
      <div>
        <strong>{online ? t('正在自动发现') : status === 'disabled' ? t('发现已关闭') : t('发现受限')}</strong>
        <small className="mono">{serviceType}</small>
      </div>
    </div>
  );
}

function SectionTitle({ eyebrow, title, note }: { eyebrow: string; title: string; note?: string }) {
  return (
    <div className="devices-section-title">
      <span className="eyebrow">{eyebrow}</span>
      <h3>{title}</h3>
      {note && <p>{note}</p>}
    </div>
  );
}

function nearbyNote(nearby: readonly Node[]): string {
  if (nearby.length === 0) return t('等待同网段 Tarnwey 出现');
  const online = nearby.filter((node) => node.online).length;
  const offline = nearby.length - online;
  if (offline > 0) return t('{{value1}} 个在线，{{value2}} 个离线', { value1: online, value2: offline });
  return t('发现 {{value1}} 个在线签名节点', { value1: online });
}

export function DevicesPage(props: DevicesPageProps) {
  const { network, owner, busy } = props;
  const now = useNow(needsClock(network));
  // The callers' handlers may be new functions at every draw; the cards get one set that calls the
  // latest, so the clock's tick and a reload that changes one device draw only the cards whose
  // device changed.
  const latest = useRef(props);
  latest.current = props;
  const actions = useMemo<DeviceActions>(
    () => ({
      owner,
      busy,
      requestPairing: (nodeID) => latest.current.onRequestPairing(nodeID),
      confirmPairing: (pairingID) => latest.current.onConfirmPairing(pairingID),
      cancelPairing: (pairingID) => latest.current.onCancelPairing(pairingID),
      revokeTrust: (nodeID) => latest.current.onRevokeTrust(nodeID),
      editNodeRemark: (nodeID) => latest.current.onEditNodeRemark(nodeID),
    }),
    [owner, busy],
  );
  const nodes = knownNodes(network);
  const local = network.local ?? null;
  const onlineNearby = network.nearby.filter((node) => node.online);
  return (
    <div className="devices-page">
      <header className="devices-heading">
        <div>
          <h2>{t('设备连接')}</h2>
          <p>{t('发现并配对其他电脑，让任务在你的设备之间协作。')}</p>
        </div>
        <DiscoveryStatus status={network.status} serviceType={network.serviceType} />
      </header>
      {network.error && (
        <p className="error" role="alert">
          {translateServiceText(network.error)}
        </p>
      )}
      <LanAccessPanel network={network} owner={owner} />
      <dl className="devices-overview">
        <div>
          <dt>{t('在线节点')}</dt>
          <dd>{onlineNearby.length + (local ? 1 : 0)}</dd>
        </div>
        <div>
          <dt>{t('可见 Brain')}</dt>
          <dd>{network.brains.length}</dd>
        </div>
        <div>
          <dt>{t('受信邻居')}</dt>
          <dd>{onlineNearby.filter((node) => node.trusted).length}</dd>
        </div>
      </dl>
      <details className="devices-disclosure">
        <summary>
          <Monitor size={16} aria-hidden="true" />
          {t('本机设备信息')}
          {local && <small>{local.name}</small>}
          <ChevronDown size={16} className="disclosure-chevron" aria-hidden="true" />
        </summary>
        <SectionTitle eyebrow="IDENTITY" title={t('本机节点')} note={t('稳定身份随安装数据保留，私钥不会广播。')} />
        {local ? (
          <NetworkNodeCard node={local} actions={actions} />
        ) : (
          <div className="devices-empty">
            <WifiOff size={18} aria-hidden="true" />
            {t('节点身份尚未就绪，本机任务仍可继续使用。')}
          </div>
        )}
      </details>
      <details className="devices-disclosure">
        <summary>
          <BrainIcon size={16} aria-hidden="true" />
          {t('任务协作与 Brain')}
          <ChevronDown size={16} className="disclosure-chevron" aria-hidden="true" />
        </summary>
        <SectionTitle
          eyebrow="CONTROL PLANES & RESOURCES"
          title={t('Brain 拓扑与共享 Worker')}
          note={t('每个 Brain 固定一个 Master Host；同一 Worker 可直接注册给多个 Brain。')}
        />
        <p className="muted">
          {t('本机任务不设固定并发上限；其他机器任务默认同时执行 3 项，可调整为 1–10 项。队列达到 {{count}} 项时提醒，确认后仍可继续提交。', {
            count: QUEUE_REMINDER_THRESHOLD,
          })}
        </p>
        {owner && (
          <button type="button" className="button concurrency-button" onClick={props.onEditConcurrency}>
            <span>{t('当前本机设置：本机不限 · 其他机器 {{count}} 项', { count: props.executionPolicy.maxConcurrent })}</span>
            <span>
              <Pencil size={14} aria-hidden="true" />
              {t('修改并发')}
            </span>
          </button>
        )}
        {network.brains.length > 0 ? (
          <div className="devices-grid">
            {network.brains.map((brain) => (
              <BrainTopologyCard key={brain.id} brain={brain} nodes={nodes} localNodeID={local?.id ?? null} now={now} />
            ))}
          </div>
        ) : (
          <div className="devices-empty compact">{t('正在自动形成 Brain；这里不需要创建或加入按钮。')}</div>
        )}
      </details>
      <section className="devices-nearby">
        <SectionTitle eyebrow="DISCOVERY" title={t('附近节点')} note={nearbyNote(network.nearby)} />
        {network.nearby.length > 0 ? (
          <div className="devices-grid">
            {network.nearby.map((node) => (
              <NetworkNodeCard
                key={node.id}
                node={node}
                pairing={(network.pairings ?? []).find((pairing) => pairing.nodeID === node.id)}
                actions={actions}
              />
            ))}
          </div>
        ) : (
          <div className="devices-empty radar">
            <span className="radar-pulse" aria-hidden="true">
              <Radio size={20} />
            </span>
            <strong>{t('正在寻找附近的 Tarnwey')}</strong>
            <p>{t('保持另一台设备上的 Tarnwey 打开，并允许 Windows 专用网络通信。发现只交换匿名节点标识、公开指纹和 Brain 能力。')}</p>
          </div>
        )}
      </section>
      <aside className="devices-note">
        <ShieldCheck size={16} aria-hidden="true" />
        <div>
          <strong>{t('设备信任与 AI 审批分开管理')}</strong>
          <p>
            {t('受信任务会自动接收，本机执行开关决定是否开始，AI 审批模式决定哪些操作询问。远程审批和回答只经过加密任务通道，不开放本机项目路径、模型凭据或通用 OpenCode 接口。')}
          </p>
        </div>
      </aside>
    </div>
  );
}
