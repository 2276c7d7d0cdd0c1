// The interface language: the desktop keeps it natively, a browser in local storage. A change is
// saved first and switched only once saved, so a failed save changes nothing.
import { invoke, isDesktopShell } from './bridge-core';
import { currentLanguage, i18n, normalizeLanguage, type Language } from './messages';
import { BOOT_STEP_LIMIT_MS, withTimeLimit } from './time-limit';

export const LANGUAGE_STORAGE_KEY = 'tarnwey.ui.language';

async function switchTo(language: Language): Promise<void> {
  await i18n.changeLanguage(language);
  document.documentElement.lang = currentLanguage();
}

export async function startLanguage(): Promise<void> {
  let language: Language = 'zh-CN';
  if (isDesktopShell()) {
    try {
      const info = await withTimeLimit(invoke<{ locale?: unknown }>('desktop_info'), BOOT_STEP_LIMIT_MS);
      language = normalizeLanguage(info?.locale);
    } catch {
      // No answer in time, or a failed one: Chinese stays.
    }
  } else {
    try {
      language = normalizeLanguage(localStorage.getItem(LANGUAGE_STORAGE_KEY));
    } catch {
      // Chinese stays.
    }
  }
  await switchTo(language);
}

export async function changeLanguage(language: string): Promise<void> {
  if (language !== 'zh-CN' && language !== 'en') throw new Error('Unsupported language');
  if (isDesktopShell()) await invoke('set_desktop_language', { locale: language });
  else localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  await switchTo(language);
}
