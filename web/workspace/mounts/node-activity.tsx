// This device's activity report, polled once a second by one hook for the whole workspace. It is
// handed down by context, so that a new report or the second's tick draws again only the rail and
// the inspector that read it, never the whole workspace.
import { createContext, type ReactNode, useContext } from 'react';

import type { NodeActivityState } from './mount-props';
import { NO_ACTIVITY, useSubsystemHooks } from './use-subsystem-hooks';

const NodeActivityContext = createContext<NodeActivityState>(NO_ACTIVITY);

export function NodeActivityScope({ identity, enabled, children }: { identity: string; enabled: boolean; children: ReactNode }) {
  const { useNodeActivity } = useSubsystemHooks();
  const activity = useNodeActivity(identity, enabled);
  return <NodeActivityContext.Provider value={activity}>{children}</NodeActivityContext.Provider>;
}

/** The workspace's activity report, as the nearest `NodeActivityScope` polls it. */
export function useWorkspaceNodeActivity(): NodeActivityState {
  return useContext(NodeActivityContext);
}
