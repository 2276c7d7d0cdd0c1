export { AboutDialog, engineVersionText, versionReport, type AboutDialogProps } from './AboutDialog';
export { desktopVersionText, type DesktopVersionState } from './desktop-version';
export { SidebarVersion, type SidebarVersionProps } from './SidebarVersion';
export { useDesktopVersion, type DesktopVersion } from './useDesktopVersion';
