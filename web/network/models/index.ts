// What the workspace's slots and later seams take from the model views.
export { ModelConnectionsDialog, type ModelConnectionsDialogProps } from './connections-dialog/ModelConnectionsDialog';
export { ModelSettingsPage, type ModelSettingsPageProps } from './ModelSettingsPage';
export type { CustomConnection, ModelProvider, ModelSettings } from './model-records';
