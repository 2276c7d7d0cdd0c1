// The names of the workspace's views and of the dialogs of its one dialog slot.

/** The view in the centre column; every view but "chat" is a settings view. */
export type WorkspaceView = 'chat' | 'knowledge' | 'trash' | 'attention' | 'diagnostics' | 'models' | 'execution' | 'network';

export type SettingsView = Exclude<WorkspaceView, 'chat'>;

/** At most one of these is open at a time; the pages that fill them land with their own work. */
export type WorkspaceDialog =
  | 'templates'
  | 'model-guide'
  | 'language'
  | 'shortcuts'
  | 'concurrency'
  | 'about'
  | 'profile'
  | 'queue'
  | 'folder'
  | 'export';

/** The inspector rail's tabs. */
export type InspectorTab = 'topology' | 'artifacts' | 'cluster';

/** Why the user left the conversation to set up a model: the engine itself, or a model choice. */
export type ModelIssue = 'engine' | (string & {});

/** Names given to state changes that run inside a view transition. */
export type ViewTransitionName = 'attention-return' | 'attention-open' | 'rail';

/** The header title and the icon of each settings view. */
export const settingsViewTitles: Readonly<Record<SettingsView, string>> = {
  knowledge: '技能与记忆',
  trash: '回收站',
  attention: '待办中心',
  diagnostics: '连接诊断',
  models: '设备与模型',
  execution: '设备与模型',
  network: '设备与模型',
};
