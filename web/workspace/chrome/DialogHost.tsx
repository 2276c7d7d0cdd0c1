// Every dialog the workspace shows: the one dialog of the slot (each later page fills its own
// entry), and the dialogs with state of their own (queue-entry rejection, queue confirmation,
// device revoke, quote replacement).
import type { ReactNode } from 'react';

import { AboutDialog, type DesktopVersion } from '../../shell/about';
import type { NodeQueueEntry } from '../../records/network';
import { QuoteReplacementDialog } from '../composer/QuoteReplacementDialog';
import { NodeQueueDialog } from '../requests/NodeQueueDialog';
import type { NodeQueueRailProps } from '../requests/NodeQueueRail';
import { QueueEntryRejectionDialog } from '../requests/QueueEntryRejectionDialog';
import type { WorkspaceDialog } from '../workspace-view';

export interface DialogHostProps {
  dialog: WorkspaceDialog | null;
  closeDialog: () => void;
  owner: boolean;
  busy: boolean;
  error: string;
  about: { version: DesktopVersion; engineVersion: string };
  queueRail: NodeQueueRailProps;
  rejection: {
    entry: NodeQueueEntry;
    conversationTitle: string | undefined;
    pending: boolean;
    close: () => void;
    reject: (entry: NodeQueueEntry, action: 'reject', reason: string) => Promise<boolean>;
    retry: () => Promise<boolean>;
  } | null;
  quoteReplacement: { failure: string; confirm: () => void; cancel: () => void; disabled: boolean } | null;
  /** Dialogs whose hooks own them (queue confirmation, revoke). */
  children?: ReactNode;
}

function SlotDialog({ dialog, closeDialog, owner, about, queueRail }: DialogHostProps) {
  switch (dialog) {
    case 'about':
      return <AboutDialog version={about.version} engineVersion={about.engineVersion} close={closeDialog} />;
    case 'queue':
      return owner ? <NodeQueueDialog close={closeDialog} rail={queueRail} /> : null;
    default:
      // The pages behind the other names land with their own work.
      return null;
  }
}

export function DialogHost(props: DialogHostProps) {
  const { rejection, quoteReplacement } = props;
  return (
    <>
      <SlotDialog {...props} />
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
