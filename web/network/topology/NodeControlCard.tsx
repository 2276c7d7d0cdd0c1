// The card under the topology for the device clicked: its load, a health alert, and the controls for
// routing new work, filtering the trail, the queue and the connection diagnostics.
import { X } from 'lucide-react';
import type { ReactNode } from 'react';

import type { Node } from '../../records/network';
import { t } from '../../shell/messages';
import type { NodeControlCardProps as NodeControlCardSlotProps, RouteMode } from '../../workspace/mounts/mount-props';
import { NodeAvatar } from '../node-avatar';
import type { NodeTelemetry } from './node-telemetry';
import '../network.css';
import './topology.css';

/** The inspector slot's props, with the telemetry as the network side made it. */
export type NodeControlCardProps = Omit<NodeControlCardSlotProps, 'telemetry'> & { telemetry: NodeTelemetry };

function Metric({ label, value, small }: { label: string; value: string; small?: string | undefined }) {
  return (
    <div className="node-control-metric">
      <span>{label}</span>
      <strong>{value}</strong>
      {small && <small>{small}</small>}
    </div>
  );
}

function Control({ active = false, disabled = false, title, onClick, children }: { active?: boolean; disabled?: boolean; title?: string | undefined; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className={active ? 'button compact active' : 'button compact'} aria-pressed={active} disabled={disabled} title={title} onClick={onClick}>
      {children}
    </button>
  );
}

function healthAlert(code: string): string | null {
  if (code === 'normal' || code === 'unknown') return null;
  if (code === 'congested') return t('队列拥堵提醒');
  if (code === 'resource_anomaly') return t('持续资源异常提醒');
  return t('等待队列可能停滞');
}

export function NodeControlCard(props: NodeControlCardProps) {
  const { node, telemetry, hasConversation, owner, disabled, targetNodeID, targetMode } = props;
  const id = node?.id ?? telemetry.id;
  const canRoute = !hasConversation && owner && !disabled && node !== null;
  const isTarget = !hasConversation && targetNodeID === id;
  const isFilter = hasConversation && props.filterNodeID === id;
  const activity = telemetry.isLocal ? telemetry.localActivity : null;
  const alert = healthAlert(telemetry.healthCode);
  const showHealth = telemetry.healthLabel !== '—' && telemetry.healthLabel !== telemetry.statusLabel;

  const route = (mode: RouteMode) => props.onRouteNode(isTarget && targetMode === mode ? null : node, isTarget && targetMode === mode ? null : mode);
  const queueReadable = props.queueSnapshot !== null && !props.queueError;

  return (
    <section className="node-control-card" aria-label={props.nodeLabel}>
      <header className="node-control-heading">
        <NodeAvatar icon={node?.icon} name={node?.name} small />
        <strong>{props.nodeLabel}</strong>
        <span className={`node-control-pill tone-${telemetry.tone}`}>
          <span className="status-dot" aria-hidden="true" />
          {showHealth ? `${telemetry.statusLabel} · ${telemetry.healthLabel}` : telemetry.statusLabel}
        </span>
        <button type="button" className="icon-button" aria-label={t('收起节点详情')} onClick={props.onClose}>
          <X size={14} aria-hidden="true" />
        </button>
      </header>
      <div className="node-control-metrics">
        <Metric label="CPU" value={telemetry.cpuText} small={telemetry.coresText} />
        <Metric label={t('内存')} value={telemetry.memoryText} small={telemetry.memoryTotalText} />
        <Metric
          label={t('执行槽位')}
          value={telemetry.slotsText}
          small={telemetry.waitingCount !== null ? t('等待 {{count}}', { count: telemetry.waitingCount }) : undefined}
        />
        {activity ? (
          <Metric label={t('实时流速')} value={activity.outputText} small={t('入均 {{rate}}', { rate: activity.inputText })} />
        ) : (
          <Metric label={t('队列等待')} value={telemetry.waitingText} small={telemetry.healthLabel} />
        )}
      </div>
      {alert && (
        <p className="node-control-alert" role="status">
          {alert}
        </p>
      )}
      <div className="node-control-actions">
        {!telemetry.isLocal && canRoute && (
          <>
            <Control active={isTarget && targetMode === 'preferred'} onClick={() => route('preferred')}>
              {t('设为首选')}
            </Control>
            <Control active={isTarget && targetMode === 'locked'} onClick={() => route('locked')}>
              {t('锁定路由')}
            </Control>
          </>
        )}
        {telemetry.isLocal && canRoute && (
          <Control active={isTarget} onClick={() => (isTarget ? props.onRouteNode(null, null) : props.onRouteNode(node, 'locked'))}>
            {isTarget ? t('恢复自动调度') : t('锁定本机')}
          </Control>
        )}
        {hasConversation && (
          <Control active={isFilter} onClick={() => props.onFilterNode(id)}>
            {isFilter ? t('取消轨迹筛选') : t('按节点筛选轨迹')}
          </Control>
        )}
        {owner && <Control onClick={props.onInspectCluster}>{t('查看队列')}</Control>}
        {telemetry.isLocal && owner && (
          <Control
            disabled={!queueReadable || props.queueBusy}
            title={props.queueError ? t('正在确认队列状态') : undefined}
            onClick={() => props.onPauseQueue(!props.queueSnapshot?.paused)}
          >
            {telemetry.paused ? t('恢复队列') : t('暂停队列')}
          </Control>
        )}
        {!telemetry.isLocal && node && owner && <Control onClick={() => props.onOpenDiagnostics(node.id)}>{t('连接诊断')}</Control>}
      </div>
      <footer className="node-control-footer">
        <span>
          {telemetry.sampleAgeSeconds !== null
            ? t('{{value1}} 秒前更新', { value1: telemetry.sampleAgeSeconds })
            : telemetry.online
              ? t('负载报告缺失或已过期')
              : t('离线')}
        </span>
        {telemetry.isLocal && <span title={t('只统计本机执行的模型调用，其他设备的执行不计入。')}>{t('仅本机速率')}</span>}
      </footer>
    </section>
  );
}
