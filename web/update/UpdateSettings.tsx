// The card "软件更新" of the About dialog.
import { RotateCw } from 'lucide-react';

import { isDesktop } from '../shell/bridge';
import { t } from '../shell/messages';
import { isUpdateBusy, UPDATE_STATUS_UNREADABLE_TEXT, updateErrorText } from './update-records';
import { useUpdateContext } from './UpdateProvider';

export interface UpdateSettingsProps {
  /** Runs first, so that the About dialog closes before the update dialog opens. */
  beforeCheck?: () => void;
}

export function UpdateSettings({ beforeCheck }: UpdateSettingsProps) {
  const update = useUpdateContext();
  if (!isDesktop || !update) return null;
  const { snapshot, unavailable } = update;
  const run = (next: () => void) => () => {
    beforeCheck?.();
    next();
  };
  return (
    <section className="desktop-update-settings" aria-label={t('软件更新')}>
      <div>
        <h3>{t('软件更新')}</h3>
        <button
          type="button"
          className="button"
          disabled={snapshot !== null && isUpdateBusy(snapshot.phase)}
          onClick={run(update.check)}
        >
          <RotateCw size={14} aria-hidden="true" />
          {t('检查更新')}
        </button>
      </div>
      {/* A build without updates never checks by itself. */}
      {snapshot?.phase === 'disabled' ? null : <p>{t('启动时及每 6 小时自动检查官网版本。')}</p>}
      {snapshot?.lastCheckedAt ? (
        <small>{t('上次检查：{{time}}', { time: new Date(snapshot.lastCheckedAt).toLocaleString() })}</small>
      ) : null}
      {snapshot?.skippedVersion ? <small>{t('已跳过 {{version}}；手动检查仍可更新。', { version: snapshot.skippedVersion })}</small> : null}
      {snapshot?.release ? (
        <button type="button" className="text-button" onClick={run(update.open)}>
          {t('查看 {{version}} 更新', { version: snapshot.release.version })}
        </button>
      ) : null}
      {snapshot?.error ? <p className="error">{updateErrorText(snapshot.error)}</p> : null}
      {unavailable ? <p className="error">{t(UPDATE_STATUS_UNREADABLE_TEXT)}</p> : null}
    </section>
  );
}
