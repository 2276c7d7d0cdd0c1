// The content of each settings view, drawn from the subsystem pages the application root handed
// in. A view whose page nobody provides shows only its title in the header.
import type { Bootstrap } from '../../records/bootstrap';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { AttentionController, NodeNameOf } from '../mounts/mount-props';
import type { NetworkActions } from '../requests/network-actions';
import type { NodeQueueSnapshot } from '../requests/node-queue';
import type { SettingsView, WorkspaceView } from '../view/workspace-view';
import { RecycleBinView, type RecycleBinViewProps, trashEntries } from '../history/RecycleBinView';
import { lazyView } from '../../shell/lazy-view';

// Loaded the first time it is drawn, or by the page's idle prefetch after its first rows.
const ExecutionSettings = lazyView(() => import('./ExecutionSettings').then((module) => module.ExecutionSettings));

export interface SettingsViewContentProps {
  view: SettingsView;
  data: Bootstrap;
  busy: boolean;
  /** The live stream is connected and the last load succeeded. */
  connected: boolean;
  refresh: () => Promise<unknown>;
  nodeQueue: NodeQueueSnapshot | null;
  nodeName: NodeNameOf;
  /** The device the diagnostics page shows first; null for this device. */
  diagnosticsTarget: string | null;
  attention: AttentionController;
  openAttentionTarget: (target: string, attentionItemKey?: string) => void;
  navigate: (view: WorkspaceView | 'queue') => void;
  networkActions: NetworkActions;
  editConcurrency: () => void;
  editNodeRemark: (nodeID: string) => void;
  addFolder: (() => void) | undefined;
  recycleBin?: Pick<RecycleBinViewProps, 'restore' | 'purge' | 'empty'>;
}

export function SettingsViewContent(props: SettingsViewContentProps) {
  const mounts = useWorkspaceMounts();
  const { view, data, busy, refresh } = props;
  const owner = data.user.owner;
  const changed = () => void refresh().catch(() => undefined);
  switch (view) {
    case 'knowledge': {
      const { KnowledgeLibrary } = mounts;
      return owner && KnowledgeLibrary ? <KnowledgeLibrary projects={data.projects} /> : null;
    }
    case 'attention': {
      const { AttentionPage } = mounts;
      return AttentionPage ? <AttentionPage controller={props.attention} open={props.openAttentionTarget} /> : null;
    }
    case 'diagnostics': {
      const { ConnectionDiagnosticsPage } = mounts;
      const target = props.diagnosticsTarget ?? 'local';
      return ConnectionDiagnosticsPage ? (
        <ConnectionDiagnosticsPage
          key={target}
          data={data}
          connected={props.connected}
          queue={props.nodeQueue}
          initialNodeID={target}
          refresh={refresh}
          navigate={props.navigate}
        />
      ) : null;
    }
    case 'models': {
      const { ModelSettingsPage } = mounts;
      return ModelSettingsPage ? <ModelSettingsPage owner={owner} engineReady={data.engine.ready} onChanged={changed} /> : null;
    }
    case 'execution':
      return owner ? (
        <ExecutionSettings
          data={data}
          busy={busy}
          refresh={refresh}
          nodeName={props.nodeName}
          saveExecutionPolicy={props.networkActions.onSaveExecutionPolicy}
          addFolder={props.addFolder}
        />
      ) : null;
    case 'network': {
      const { DevicesPage } = mounts;
      return DevicesPage ? (
        <DevicesPage
          {...props.networkActions}
          onEditConcurrency={props.editConcurrency}
          onEditNodeRemark={props.editNodeRemark}
          network={data.network}
          owner={owner}
          executionPolicy={data.executionPolicy}
          busy={busy}
        />
      ) : null;
    }
    case 'trash':
      return owner && props.recycleBin ? (
        <RecycleBinView entries={trashEntries(data.conversationTrash)} busy={busy} {...props.recycleBin} />
      ) : null;
  }
}
