// The send key setting of the "keyboard and input" dialog.
import { t } from '../../shell/messages';
import type { SendMode } from '../drafts/draft-model';
import { shortcutLabel } from '../view/shortcut-label';
import { normaliseSendMode } from './send-key';

export interface SendModeControlProps {
  value: SendMode;
  onChange: (mode: SendMode) => void;
  disabled?: boolean;
}

export function SendModeControl({ value, onChange, disabled = false }: SendModeControlProps) {
  return (
    <label className="field composer-send-preference">
      <span>{t('发送快捷键')}</span>
      <select value={value} disabled={disabled} onChange={(event) => onChange(normaliseSendMode(event.target.value))}>
        <option value="enter">{t('Enter 发送')}</option>
        <option value="ctrl-enter">{t('{{shortcut}} 发送', { shortcut: shortcutLabel('Enter') })}</option>
      </select>
      <small>{t('Shift + Enter 始终换行；选择设备或输入法候选时不会发送。')}</small>
    </label>
  );
}
