import { Brain, Check, Fingerprint, Link, Pencil, Shield, ShieldX, X } from 'lucide-react';

import type { Node, Pairing } from '../../records/network';
import { buildPlatform } from '../../shell/build-platform';
import { memoLocalised } from '../../shell/localised-memo';
import { currentLanguage, t } from '../../shell/messages';
import { nodeLabel } from '../../workspace/records/node-name';
import { NodeAvatar } from '../node-avatar';
import '../settings-pages.css';

export interface DeviceActions {
  owner: boolean;
  busy: boolean;
  requestPairing: (nodeID: string) => void;
  confirmPairing: (pairingID: string) => void;
  cancelPairing: (pairingID: string) => void;
  revokeTrust: (nodeID: string) => void;
  editNodeRemark: (nodeID: string) => void;
}

export function shortFingerprint(fingerprint: string): string {
  const groups = fingerprint.split(':');
  if (groups.length <= 8) return fingerprint;
  return `${groups.slice(0, 4).join(':')} ··· ${groups.slice(-4).join(':')}`;
}

function addressText(node: Node): string {
  const addresses = node.addresses ?? [];
  if (addresses.length === 0) return t('端口 {{value1}}', { value1: node.port ?? '' });
  return `${addresses.join(' / ')}:${node.port ?? ''}`;
}

function trustText(node: Node): string {
  // DPAPI protects the identity only on Windows; the Linux build names no protection it lacks.
  if (node.local) return buildPlatform() === 'windows' ? t('本机身份已由 Windows DPAPI 保护') : t('本机身份');
  if (node.trusted && node.channelReady) return t('已建立设备信任 · 加密通道就绪');
  if (node.trusted) return t('已建立设备信任 · 正在建立加密通道');
  return t('签名身份已验证，尚未配对授权');
}

export interface NetworkNodeCardProps {
  node: Node;
  pairing?: Pairing | undefined;
  actions: DeviceActions;
}

/** Drawn again only when its device, pairing or actions change: reloads keep unchanged records. */
export const NetworkNodeCard = memoLocalised(function NetworkNodeCard({ node, pairing, actions }: NetworkNodeCardProps) {
  const label = nodeLabel(node);
  return (
    <article className="network-node-card" data-node-id={node.id}>
      <header className="network-node-heading">
        <NodeAvatar icon={node.icon} name={node.name} />
        <div>
          <span className="eyebrow">{node.local ? 'THIS DEVICE' : 'NEARBY NODE'}</span>
          <h4>{label}</h4>
        </div>
        <span className={node.online ? 'node-online online' : 'node-online'}>
          <span className="status-dot" aria-hidden="true" />
          {node.online ? t('在线') : t('离线')}
        </span>
      </header>
      <dl className="network-node-details">
        <dt>Node ID</dt>
        <dd className="mono">{node.id}</dd>
        <dt>{t('协议')}</dt>
        <dd>Tarnwey Node v{node.protocolVersion ?? '—'}</dd>
        <dt>{t('地址')}</dt>
        <dd>{addressText(node)}</dd>
      </dl>
      <div className="fingerprint-box">
        <Fingerprint size={16} aria-hidden="true" />
        <span>{t('设备公钥指纹')}</span>
        <code>{shortFingerprint(node.fingerprint ?? '')}</code>
      </div>
      {(node.brains ?? []).length > 0 && (
        <div className="brain-chips">
          {node.brains!.map((brain) => (
            <span className="brain-chip" key={brain.id} title={brain.id}>
              <Brain size={13} aria-hidden="true" />
              {brain.name}
            </span>
          ))}
        </div>
      )}
      <p className={node.trusted || node.local ? 'trust-line trusted' : 'trust-line'}>
        <Shield size={15} aria-hidden="true" />
        {trustText(node)}
      </p>
      {!node.local && <PairingArea node={node} pairing={pairing} actions={actions} />}
    </article>
  );
});

function PairingArea({ node, pairing, actions }: { node: Node; pairing: Pairing | undefined; actions: DeviceActions }) {
  const { owner, busy } = actions;
  if (node.trusted) {
    return (
      <div className="pairing-area">
        <p>{t('双方已确认此设备身份，信任记录保存在本机。')}</p>
        {owner && (
          <div className="pairing-buttons">
            <button type="button" className="button" disabled={busy} onClick={() => actions.editNodeRemark(node.id)}>
              <Pencil size={14} aria-hidden="true" />
              {t('编辑备注名')}
            </button>
            <button type="button" className="button danger" disabled={busy} onClick={() => actions.revokeTrust(node.id)}>
              <ShieldX size={14} aria-hidden="true" />
              {t('撤销信任')}
            </button>
          </div>
        )}
      </div>
    );
  }
  if (pairing) {
    const expires = Date.parse(pairing.expiresAt);
    return (
      <div className="pairing-area pending">
        <div className="pairing-heading">
          <strong>
            <Link size={14} aria-hidden="true" />
            {pairing.direction === 'incoming' ? t('对方请求配对') : t('已发起配对')}
          </strong>
          <span>{t('有效至 {{value1}}', { value1: Number.isFinite(expires) ? new Date(expires).toLocaleTimeString(currentLanguage()) : '—' })}</span>
        </div>
        <div className="pairing-code" aria-label={t('配对码 {{value1}}', { value1: pairing.code })}>
          <span>{pairing.code.slice(0, 3)}</span>
          <span className="pairing-code-dot" aria-hidden="true" />
          <span>{pairing.code.slice(3)}</span>
        </div>
        <p>
          {pairing.localConfirmed
            ? t('本机已确认，等待对方在其设备确认。')
            : pairing.remoteConfirmed
              ? t('对方已确认。请核对两台设备短码和指纹一致后确认。')
              : t('请在两台设备核对短码和公钥指纹，双方都确认后才会建立信任。')}
        </p>
        {owner && (
          <div className="pairing-buttons">
            <button
              type="button"
              className="button primary"
              disabled={busy || pairing.localConfirmed || !node.online}
              onClick={() => actions.confirmPairing(pairing.id)}
            >
              <Check size={14} aria-hidden="true" />
              {pairing.localConfirmed ? t('已确认') : t('短码一致，确认')}
            </button>
            <button type="button" className="button" disabled={busy} onClick={() => actions.cancelPairing(pairing.id)}>
              <X size={14} aria-hidden="true" />
              {t('取消')}
            </button>
          </div>
        )}
      </div>
    );
  }
  if (owner) {
    return (
      <button type="button" className="button pairing-request" disabled={busy || !node.online} onClick={() => actions.requestPairing(node.id)}>
        <Link size={14} aria-hidden="true" />
        {t('与此设备配对')}
      </button>
    );
  }
  return <p className="pairing-area">{t('只有本机所有者可以管理设备信任。')}</p>;
}
