export {
  downloadPercent,
  formatMegabytes,
  hasNewRelease,
  isInstallPhase,
  isUpdateBusy,
  updateErrorText,
  type UpdateSnapshot,
} from './update-records';
export { UpdateContext, UpdateProvider, useUpdateContext, type UpdateContextValue } from './UpdateProvider';
export { UpdateSettings, type UpdateSettingsProps } from './UpdateSettings';
export { useStartupConfirmation } from './useStartupConfirmation';
