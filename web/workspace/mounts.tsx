// The pages, dialogs and hooks of the subsystem folders (files, network, attention, update) that
// the workspace draws or calls. The workspace sits below those folders, so it never imports them:
// the application root hands them in through this context, and a slot nobody filled leaves its
// place empty (a settings view then shows only its title, and a control that would open a missing
// dialog is left out).
//
// Each slot's props are the ones the workspace passes; the subsystem's component declares the
// same props and the application root's assignment is where the compiler checks that they agree.
import { type ComponentType, createContext, useContext } from 'react';

// Until the workspace draws a slot, its props are open; drawing it gives the slot its props type.
type Slot<Props = any> = ComponentType<Props> | undefined;

export interface WorkspaceMounts {
  // Subsystem 5: task files and project folders.
  readonly ProjectChangesDialog?: Slot;
  readonly ProjectFilesBrowser?: Slot;
  // Subsystem 6: devices, models and knowledge.
  readonly NodeAvatar?: Slot;
  readonly NodeActivityPanel?: Slot;
  readonly DevicesPage?: Slot;
  readonly ConnectionDiagnosticsPage?: Slot;
  readonly ExecutionPolicySettings?: Slot;
  readonly ConcurrencySettings?: Slot;
  readonly ResourceDirectoryList?: Slot;
  readonly NodeProfileDialog?: Slot;
  readonly NodeRemarkDialog?: Slot;
  readonly ModelSettingsPage?: Slot;
  readonly ModelConnectionsDialog?: Slot;
  readonly KnowledgeLibrary?: Slot;
  readonly KnowledgeCaptureDialog?: Slot;
  // Subsystem 7: attention.
  readonly AttentionPage?: Slot;
  /** Hooks must be called on every render, so the workspace falls back to a stand-in of its own. */
  readonly useAttention?: (...args: any[]) => unknown;
  readonly useNodeActivity?: (...args: any[]) => unknown;
}

const WorkspaceMountsContext = createContext<WorkspaceMounts>({});

export const WorkspaceMountsProvider = WorkspaceMountsContext.Provider;

export function useWorkspaceMounts(): WorkspaceMounts {
  return useContext(WorkspaceMountsContext);
}
