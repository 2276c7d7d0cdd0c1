import { Monitor, Moon, Sun } from 'lucide-react';
import { useState, useSyncExternalStore } from 'react';

import { t } from './messages';
import { getThemeSnapshot, selectTheme, subscribeTheme, type ThemePreference } from './theme';
import { useLanguage } from './use-language';
import { ContextMenu, useContextMenu, type ContextMenuAction } from './widgets/ContextMenu';
import { useKeepInWindow } from './widgets/useKeepInWindow';

const choices: ReadonlyArray<{ preference: ThemePreference; label: string; Icon: typeof Sun }> = [
  { preference: 'light', label: '浅色', Icon: Sun },
  { preference: 'dark', label: '深色', Icon: Moon },
  { preference: 'system', label: '跟随系统', Icon: Monitor },
];

export function ThemeControl({ className = '' }: { className?: string }) {
  useLanguage();
  const theme = useSyncExternalStore(subscribeTheme, getThemeSnapshot, getThemeSnapshot);
  const menu = useContextMenu(t('外观'));
  const [chosen, setChosen] = useState(false);
  const saveError = useKeepInWindow<HTMLSpanElement>(theme.failed);

  const TriggerIcon = theme.preference === 'system' ? Monitor : theme.resolved === 'dark' ? Moon : Sun;
  const actions: ContextMenuAction[] = choices.map(({ preference, label, Icon }) => ({
    id: preference,
    label: t(label),
    icon: <Icon size={15} aria-hidden="true" />,
    checked: theme.preference === preference,
    select: () => {
      setChosen(true);
      void selectTheme(preference);
    },
  }));
  const current = choices.find((choice) => choice.preference === theme.preference);

  return (
    <div className={`theme-control ${className}`.trim()}>
      {/* Marked, not disabled, while a choice is saved: a disabled button drops the focus that the
          closing menu has just given back to it. */}
      <button
        type="button"
        className="workspace-tool theme-toggle"
        aria-label={t('外观')}
        aria-disabled={theme.saving || undefined}
        {...menu.trigger}
        onClick={(event) => {
          if (!theme.saving) menu.trigger.onClick(event);
        }}
      >
        <TriggerIcon size={16} aria-hidden="true" />
        <span>{t('外观')}</span>
      </button>
      <ContextMenu menu={menu} label={t('外观')} actions={actions} />
      {theme.failed && (
        <span ref={saveError} className="theme-save-error" role="alert">
          {t('外观设置未能保存，请重试。')}
        </span>
      )}
      <span className="theme-announcement" role="status" aria-live="polite">
        {chosen && !theme.saving && !theme.failed && current ? t(current.label) : ''}
      </span>
    </div>
  );
}
