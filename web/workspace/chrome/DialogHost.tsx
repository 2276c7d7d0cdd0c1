// Every dialog the workspace shows: the one dialog of the slot, the dialogs with state of their own
// (model connections, project files and changes, knowledge capture, device remark), and the
// dialogs of the requests (queue-entry rejection, queue confirmation, device revoke, quote
// replacement). Dialogs of the subsystem folders come through the workspace's mounts.
import type { ReactNode } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { NodeQueueEntry } from '../../records/network';
import type { DesktopVersion } from '../../shell/about';
import { lazyView } from '../../shell/lazy-view';
import { LanguageSelector } from '../../shell/LanguageSelector';
import { t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import { type WorkspaceMounts, useWorkspaceMounts } from '../mounts/mounts';
import type { NodeProfile } from '../mounts/mount-props';
import { NodeQueueDialog } from './NodeQueueDialog';
import type { NodeQueueRailProps } from '../requests/NodeQueueRail';
import type { WorkspaceDialogs } from '../operations/use-workspace-dialogs';
import type { WorkspaceDialog } from '../view/workspace-view';
import { ToolDialogs, type ToolDialogsProps } from './ToolDialogs';
import type { NoticeSetter } from '../requests/use-perform';

// Loaded the first time one opens, or by the page's idle prefetch after its first rows.
const AboutDialog = lazyView(() => import('../../shell/about/AboutDialog').then((module) => module.AboutDialog), 'none');
const FolderDialog = lazyView(() => import('../history/FolderDialog').then((module) => module.FolderDialog), 'none');
const QuoteReplacementDialog = lazyView(() => import('../composer/QuoteReplacementDialog').then((module) => module.QuoteReplacementDialog), 'none');
const QueueEntryRejectionDialog = lazyView(
  () => import('../requests/QueueEntryRejectionDialog').then((module) => module.QueueEntryRejectionDialog),
  'none',
);

const CAPTURE_SAVED = {
  skill: 'Skill 模板草稿已保存，当前仅本机私有。',
  memory: '项目 Wiki 已保存，当前仅本机私有。',
} as const;

/** The dialogs of the slot that can open: the others' pages have not been provided. */
export function availableSlotDialogs(mounts: WorkspaceMounts, data: Pick<Bootstrap, 'user' | 'network'>): ReadonlySet<WorkspaceDialog> {
  const owner = data.user.owner;
  const available: WorkspaceDialog[] = ['language', 'about', 'shortcuts'];
  if (owner) available.push('queue');
  if (owner && mounts.ConcurrencySettings) available.push('concurrency');
  if (owner && data.network.local && mounts.NodeProfileDialog) available.push('profile');
  if (owner) available.push('folder');
  return new Set(available);
}

export interface DialogHostProps {
  dialogs: WorkspaceDialogs;
  data: Bootstrap;
  busy: boolean;
  error: string;
  version: DesktopVersion;
  queueRail: NodeQueueRailProps;
  /** The project the files browser starts with. */
  initialProjectID: string | null;
  saveProfile: (profile: NodeProfile) => Promise<boolean>;
  saveRemark: (nodeID: string, remark: string | null) => Promise<boolean>;
  modelConnectionsChanged: (modelID?: string) => void;
  openModelsView: () => void;
  setNotice: NoticeSetter;
  refresh: () => Promise<unknown>;
  rejection: {
    entry: NodeQueueEntry;
    conversationTitle: string | undefined;
    pending: boolean;
    close: () => void;
    reject: (entry: NodeQueueEntry, action: 'reject', reason: string) => Promise<boolean>;
    retry: () => Promise<boolean>;
  } | null;
  quoteReplacement: { failure: string; confirm: () => void; cancel: () => void; disabled: boolean } | null;
  /** The palette and the dialogs of the writing tools. */
  tools: ToolDialogsProps;
  folder: {
    register: (name: string, directory: string) => Promise<string | null>;
    chosen: (projectID: string) => void;
    setError: (text: string) => void;
  };
  /** Dialogs drawn by their own parts (the context panel, queue confirmation, revoke). */
  children?: ReactNode;
}

function SlotDialog(props: DialogHostProps) {
  const { dialogs, data, busy, error } = props;
  const { ConcurrencySettings, NodeProfileDialog, UpdateSettings } = useWorkspaceMounts();
  const closeDialog = () => dialogs.setDialog(null);
  const owner = data.user.owner;
  switch (dialogs.dialog) {
    case 'about':
      return (
        <AboutDialog
          version={props.version}
          engineVersion={data.engine.version}
          close={closeDialog}
          updateSettings={UpdateSettings ? <UpdateSettings beforeCheck={closeDialog} /> : null}
        />
      );
    case 'language':
      return (
        <Modal title={t('界面语言')} close={closeDialog} className="language-dialog">
          <LanguageSelector />
        </Modal>
      );
    case 'queue':
      return owner ? <NodeQueueDialog close={closeDialog} rail={props.queueRail} /> : null;
    case 'concurrency':
      return owner && ConcurrencySettings ? (
        <Modal title={t('并发设置')} close={closeDialog} className="concurrency-dialog">
          <ConcurrencySettings policy={data.executionPolicy} onChanged={() => void props.refresh().catch(() => undefined)} />
        </Modal>
      ) : null;
    case 'profile': {
      const local = data.network.local;
      return owner && local && NodeProfileDialog ? (
        <NodeProfileDialog
          profile={{ name: local.name, icon: local.icon || 'monitor' }}
          busy={busy}
          failureMessage={error}
          close={closeDialog}
          save={async (profile) => {
            const saved = await props.saveProfile(profile);
            if (saved) closeDialog();
            return saved;
          }}
        />
      ) : null;
    }
    case 'folder':
      return owner ? <FolderDialog busy={busy} owner={owner} error={error} {...props.folder} close={closeDialog} /> : null;
    default:
      // The pages behind the other names land with their own work.
      return null;
  }
}

function OwnStateDialogs(props: DialogHostProps) {
  const { dialogs, data, busy, error } = props;
  const mounts = useWorkspaceMounts();
  const owner = data.user.owner;
  const { ModelConnectionsDialog, ProjectFilesBrowser, ProjectChangesDialog, KnowledgeCaptureDialog, NodeRemarkDialog } = mounts;
  const remarkNode = dialogs.remarkNodeID ? (data.network.paired ?? []).find((node) => node.id === dialogs.remarkNodeID) : undefined;
  const capture = dialogs.knowledgeCapture;
  return (
    <>
      {owner && dialogs.modelConnections && ModelConnectionsDialog ? (
        <ModelConnectionsDialog
          onboarding={dialogs.modelConnections.onboarding}
          close={() => dialogs.setModelConnections(null)}
          changed={props.modelConnectionsChanged}
          advanced={() => {
            dialogs.setModelConnections(null);
            props.openModelsView();
          }}
        />
      ) : null}
      {owner && dialogs.projectFilesOpen && ProjectFilesBrowser ? (
        <ProjectFilesBrowser projects={data.projects} initialProjectID={props.initialProjectID} close={() => dialogs.setProjectFilesOpen(false)} />
      ) : null}
      {owner && dialogs.projectChanges && ProjectChangesDialog ? (
        <ProjectChangesDialog project={dialogs.projectChanges} close={() => dialogs.setProjectChanges(null)} />
      ) : null}
      {owner && capture && KnowledgeCaptureDialog ? (
        <KnowledgeCaptureDialog
          key={`${capture.kind}:${capture.source.conversationID}:${capture.source.originLabel}`}
          initialKind={capture.kind}
          source={capture.source}
          projects={data.projects}
          onSaved={(entry) => {
            dialogs.setKnowledgeCapture(null);
            props.setNotice(entry.kind === 'skill' ? CAPTURE_SAVED.skill : CAPTURE_SAVED.memory);
          }}
          close={() => dialogs.setKnowledgeCapture(null)}
        />
      ) : null}
      {remarkNode && NodeRemarkDialog ? (
        <NodeRemarkDialog
          node={remarkNode}
          busy={busy}
          failureMessage={error}
          close={() => dialogs.setRemarkNodeID(null)}
          save={async (remark) => {
            const saved = await props.saveRemark(remarkNode.id, remark);
            if (saved) dialogs.setRemarkNodeID(null);
            return saved;
          }}
        />
      ) : null}
    </>
  );
}

export function DialogHost(props: DialogHostProps) {
  const { rejection, quoteReplacement } = props;
  return (
    <>
      <SlotDialog {...props} />
      <ToolDialogs {...props.tools} />
      <OwnStateDialogs {...props} />
      {rejection ? (
        <QueueEntryRejectionDialog
          entry={rejection.entry}
          conversationTitle={rejection.conversationTitle}
          busy={props.busy}
          pending={rejection.pending}
          error={props.error}
          close={rejection.close}
          reject={rejection.reject}
          retry={rejection.retry}
        />
      ) : null}
      {quoteReplacement ? (
        <QuoteReplacementDialog
          disabled={quoteReplacement.disabled}
          failure={quoteReplacement.failure}
          cancel={quoteReplacement.cancel}
          confirm={quoteReplacement.confirm}
        />
      ) : null}
      {props.children}
    </>
  );
}
