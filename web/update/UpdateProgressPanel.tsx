// The install under way: a fixed panel with no buttons, which nothing dismisses.
import { LoaderCircle } from 'lucide-react';

import { t } from '../shell/messages';
import { formatMegabytes, type UpdateSnapshot } from './update-records';
import { ownValue } from '../shell/own-key';

const STEP_TEXTS: Readonly<Record<string, string>> = {
  stopping: '正在退出后台服务…',
  backing_up: '正在备份应用数据…',
  installing: '正在启动安装，Tarnwey 即将关闭…',
};

export function UpdateProgressPanel({ snapshot }: { snapshot: UpdateSnapshot | null }) {
  const phase = snapshot?.phase ?? '';
  const backup = phase === 'backing_up' ? snapshot?.backup : null;
  return (
    <section className="desktop-update-progress" role="status" aria-live="polite" aria-label={t('软件更新')}>
      <h2>{t('正在更新 Tarnwey')}</h2>
      <p className="desktop-update-state">
        <LoaderCircle size={19} className="spin" aria-hidden="true" />
        {t(ownValue(STEP_TEXTS, phase) ?? '正在确认任务状态…')}
      </p>
      {backup ? (
        <div className="desktop-update-download">
          <div>
            <span>{t('已备份 {{done}} / {{total}} 个文件', { done: backup.files, total: backup.totalFiles })}</span>
          </div>
          <progress aria-label={t('应用数据备份进度')} max={backup.totalBytes || 1} value={backup.bytes} />
          <small>
            {formatMegabytes(backup.bytes)} / {formatMegabytes(backup.totalBytes)}
          </small>
        </div>
      ) : null}
      <p className="desktop-update-note">{t('安装完成后将自动重新打开 Tarnwey。')}</p>
    </section>
  );
}
