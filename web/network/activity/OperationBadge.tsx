import { Check, CircleAlert, LoaderCircle, X } from 'lucide-react';

import { t } from '../../shell/messages';
import type { ActivityOperation } from './node-activity-records';
import { shownOperation } from './operations';

export function OperationStatusIcon({ item, size = 12 }: { item: ActivityOperation; size?: number }) {
  if (item.state === 'running') {
    return <LoaderCircle size={size} aria-hidden="true" className={`operation-spin activity-action-${item.action || 'read'}`} />;
  }
  if (item.state === 'completed') return <Check size={size} aria-hidden="true" />;
  return <CircleAlert size={size} aria-hidden="true" />;
}

const failedStates = new Set(['failed', 'partial']);

export interface OperationBadgeProps {
  items: readonly ActivityOperation[];
  label: string;
  open: (anchor: HTMLElement) => void;
  expanded: boolean;
  paused: boolean;
}

export function OperationBadge({ items, label, open, expanded, paused }: OperationBadgeProps) {
  const shown = shownOperation(items);
  if (!shown) return null;
  const failure = items.some((item) => failedStates.has(item.state));
  const running = items.filter((item) => item.state === 'running').length;
  const title = failure ? `${shown.label} · ${t('有操作未完成')}` : shown.label;
  return (
    <button
      type="button"
      className={`operation-badge ${shown.state}${failure ? ' has-failure' : ''}`}
      data-paused={paused ? 'true' : undefined}
      aria-label={label}
      aria-expanded={expanded}
      aria-haspopup="dialog"
      title={title}
      onClick={(event) => open(event.currentTarget)}
    >
      <OperationStatusIcon item={shown} size={10} />
      {running > 1 && <span className="operation-badge-count">{running}</span>}
      {failure && shown.state === 'running' && <span className="operation-badge-warning" aria-hidden="true" />}
    </button>
  );
}

function stateText(state: string): string {
  if (state === 'running') return t('进行中');
  if (state === 'completed') return t('已完成');
  if (state === 'partial') return t('部分未完成');
  return t('未完成');
}

export function OperationList({ items, dismiss }: { items: readonly ActivityOperation[]; dismiss: (id: string) => void }) {
  if (items.length === 0) return <p className="operation-empty">{t('当前没有操作')}</p>;
  return (
    <ul className="operation-list">
      {items.map((item) => (
        <li key={item.id} className={`operation-item ${item.state}`}>
          <OperationStatusIcon item={item} size={14} />
          <div className="operation-text">
            <strong>{item.label}</strong>
            <span>{item.count > 1 ? `${stateText(item.state)} · ${item.count}` : stateText(item.state)}</span>
            {item.error && <small className="operation-error">{item.error}</small>}
          </div>
          {item.state !== 'running' && (
            <button
              type="button"
              className="icon-button"
              aria-label={t('清除此提示')}
              title={t('清除此提示')}
              onClick={() => dismiss(item.id)}
            >
              <X size={14} aria-hidden="true" />
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}
