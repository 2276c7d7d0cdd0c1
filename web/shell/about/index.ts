// The About dialog itself is not exported here: the sidebar's version line comes from this folder
// and is on the first screen, while the dialog loads on demand (import it from './AboutDialog').
export { desktopVersionText, type DesktopVersionState } from './desktop-version';
export { SidebarVersion, type SidebarVersionProps } from './SidebarVersion';
export { useDesktopVersion, type DesktopVersion } from './useDesktopVersion';
