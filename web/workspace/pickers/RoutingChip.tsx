// The chip that names where a new conversation runs when a device is chosen: it opens the
// conversation settings, and its clear button returns the work to automatic placement.
import { X } from 'lucide-react';

import { t } from '../../shell/messages';
import type { TargetMode } from './routing';

export interface RoutingChipProps {
  mode: TargetMode;
  nodeID: string;
  label: string;
  disabled: boolean;
  openSettings: () => void;
  clear: () => void;
}

export function RoutingChip({ mode, nodeID, label, disabled, openSettings, clear }: RoutingChipProps) {
  return (
    <span className="composer-target-chip">
      <button type="button" title={t('目标 Node：{{value1}}（{{value2}}）', { value1: label, value2: nodeID })} disabled={disabled} onClick={openSettings}>
        <small>{t(mode === 'locked' ? '锁定' : '首选')}</small> <strong>{label}</strong>
      </button>
      <button type="button" aria-label={t('清除设备选择')} disabled={disabled} onClick={clear}>
        <X size={12} aria-hidden />
      </button>
    </span>
  );
}
