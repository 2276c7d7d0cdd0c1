// The attention page's notification and sound preferences. Every save sends the whole preferences
// with the one field changed.
import { Bell, BellOff, ChevronRight, Play, Volume2 } from 'lucide-react';

import { isDesktop } from '../shell/bridge';
import { currentLanguage, t } from '../shell/messages';
import type { AttentionPreferences } from './attention-records';
import type { CompletionSound } from './completion-sounds';
import type { AttentionController } from './useAttention';

export const QUIET_HOUR_MS = 3_600_000;
export const SOUND_NOT_PLAYED_TEXT = '提示音未播放，请检查系统音量并点击试听。';

const soundOptions: readonly { value: CompletionSound; label: string }[] = [
  { value: 'off', label: '关闭声音' },
  { value: 'chime', label: '轻柔双音' },
  { value: 'bell', label: '清脆铃声' },
  { value: 'pulse', label: '简短提示' },
];

function hoursAndMinutes(milliseconds: number): string {
  return new Intl.DateTimeFormat(currentLanguage(), { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(milliseconds);
}

function status(prefs: AttentionPreferences | undefined, quiet: boolean): { word: string; text: string } {
  if (!prefs) return { word: 'unknown', text: '状态待确认' };
  if (quiet) return { word: 'quiet', text: '免打扰中' };
  return prefs.enabled ? { word: 'on', text: '桌面通知已开启' } : { word: 'off', text: '桌面通知已关闭' };
}

export interface NotificationSettingsProps {
  controller: AttentionController;
  quiet: boolean;
  /** Read when the quiet button is pressed: the last render may be hours old on a calm page. */
  clock: () => number;
}

export function NotificationSettings({ controller, quiet, clock }: NotificationSettingsProps) {
  const prefs = controller.snapshot?.preferences;
  const locked = !prefs || controller.saving;
  const sound = prefs?.completionSound || 'chime';
  const save = (change: Partial<AttentionPreferences>) => {
    if (prefs) controller.preferences({ ...prefs, ...change });
  };
  const { word, text } = status(prefs, quiet);
  const selectId = 'completion-sound';
  let note: string;
  if (quiet && prefs?.quietUntil != null) note = t('免打扰至 {{value1}}', { value1: hoursAndMinutes(prefs.quietUntil) });
  else note = isDesktop ? t('应用运行时提醒；通知只显示状态，不展示任务正文。') : t('系统通知在 Windows 安装版中提供。');

  return (
    <details className="notification-settings">
      <summary>
        <Bell size={16} aria-hidden="true" />
        <strong>{t('通知与声音')}</strong>
        <span className="notification-status" data-status={word}>
          {t(text)}
        </span>
        <ChevronRight size={16} className="notification-chevron" aria-hidden="true" />
      </summary>
      <div className="attention-preferences">
        <Bell size={16} aria-hidden="true" />
        <label>
          <input
            type="checkbox"
            checked={prefs?.enabled ?? false}
            disabled={locked}
            onChange={(event) => save({ enabled: event.target.checked })}
          />
          {t('桌面通知')}
        </label>
        <button
          type="button"
          className="button"
          disabled={locked}
          onClick={() => save({ quietUntil: quiet ? null : clock() + QUIET_HOUR_MS })}
        >
          <BellOff size={16} aria-hidden="true" />
          {quiet ? t('结束免打扰') : t('免打扰 1 小时')}
        </button>
        <small>{note}</small>
      </div>
      <div className="attention-sound-preferences">
        <Volume2 size={16} aria-hidden="true" />
        <label htmlFor={selectId}>{t('任务完成提示音')}</label>
        <select
          id={selectId}
          value={sound}
          disabled={locked}
          onChange={(event) => save({ completionSound: event.target.value })}
        >
          {soundOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {t(option.label)}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="button"
          disabled={locked || sound === 'off'}
          onClick={() => controller.previewSound(sound)}
        >
          <Play size={16} aria-hidden="true" />
          {t('试听')}
        </button>
        <small>{t('在此设备播放，也提醒远端 Node 完成的任务。关闭桌面通知或开启免打扰时保持静音。')}</small>
      </div>
      {controller.soundError && (
        <p className="attention-notice" role="status">
          {t(SOUND_NOT_PLAYED_TEXT)}
        </p>
      )}
    </details>
  );
}
