import { Info, LoaderCircle } from 'lucide-react';

import { t } from '../messages';
import { desktopVersionText } from './desktop-version';
import type { DesktopVersion } from './useDesktopVersion';

export interface SidebarVersionProps {
  version: DesktopVersion;
  onClick: () => void;
}

export function SidebarVersion({ version, onClick }: SidebarVersionProps) {
  const text = desktopVersionText(version.state);
  const label = t('关于 Tarnwey');
  return (
    <>
      <span className="sidebar-version" title={text}>
        {text}
      </span>
      <button type="button" className="about-tarnwey-entry" aria-label={label} title={label} onClick={onClick}>
        {version.state.kind === 'loading' ? (
          <LoaderCircle size={13} className="spin" aria-hidden="true" />
        ) : (
          <Info size={13} aria-hidden="true" />
        )}
      </button>
    </>
  );
}
