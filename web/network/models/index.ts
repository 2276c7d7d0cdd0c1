// What the workspace's slots and later seams take from the model views.
export { ModelConnectionsDialog } from './connections-dialog/ModelConnectionsDialog';
export { ModelSettingsPage } from './ModelSettingsPage';
export type { CustomConnection, ModelProvider, ModelSettings } from './model-records';
