import { currentLanguage, t } from '../../shell/messages';
import type { ModelCheck } from './model-records';
import { ownValue } from '../../shell/own-key';

const statusLabels: Readonly<Record<string, string>> = {
  testing: '正在测试',
  passed: '连接通过',
  failed: '连接失败',
  interrupted: '测试中断',
};

export function checkStatusLabel(status: string): string {
  const label = ownValue(statusLabels, status);
  return label !== undefined ? t(label) : status;
}

export function checkTime(check: ModelCheck): string {
  if (check.at === undefined || check.at === null || check.at === '') return t('尚无记录');
  const time = new Date(check.at);
  if (!Number.isFinite(time.getTime())) return t('尚无记录');
  return new Intl.DateTimeFormat(currentLanguage(), { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit' }).format(time);
}
