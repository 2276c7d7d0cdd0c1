// The desktop version as the sidebar and the About dialog show it.

import { t } from '../messages';

export type DesktopVersionState =
  | { kind: 'preview' }
  | { kind: 'loading' }
  | { kind: 'ready'; version: string }
  | { kind: 'unavailable' };

export function desktopVersionText(state: DesktopVersionState): string {
  switch (state.kind) {
    case 'ready':
      return state.version;
    case 'preview':
      return t('浏览器预览');
    case 'loading':
      return t('读取版本…');
    case 'unavailable':
      return t('版本不可用');
  }
}
