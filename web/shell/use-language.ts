import { useSyncExternalStore } from 'react';

import { currentLanguage, i18n, type Language } from './messages';

function subscribe(listener: () => void): () => void {
  i18n.on('languageChanged', listener);
  return () => i18n.off('languageChanged', listener);
}

// Renders the caller again whenever the interface language changes.
export function useLanguage(): Language {
  return useSyncExternalStore(subscribe, currentLanguage, currentLanguage);
}
