// This device's activity report, polled once a second by one hook for the whole workspace. It is
// handed down in a store whose identity never changes, and read by subscription: a new report or
// the second's tick draws again only the rail and the inspector that read it. Were the report
// itself the context's value, React would search the whole drawn workspace for its readers at
// every tick, a long reply's every element included.
import { createContext, type ReactNode, useContext, useLayoutEffect, useState, useSyncExternalStore } from 'react';

import type { NodeActivityState } from './mount-props';
import { NO_ACTIVITY, useSubsystemHooks } from './use-subsystem-hooks';

interface ActivityStore {
  read: () => NodeActivityState;
  subscribe: (listener: () => void) => () => void;
  publish: (activity: NodeActivityState) => void;
}

function activityStore(initial: NodeActivityState): ActivityStore {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    read: () => current,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    publish: (activity) => {
      if (activity === current) return;
      current = activity;
      for (const listener of [...listeners]) listener();
    },
  };
}

const NodeActivityContext = createContext<ActivityStore>(activityStore(NO_ACTIVITY));

export function NodeActivityScope({ identity, enabled, children }: { identity: string; enabled: boolean; children: ReactNode }) {
  const { useNodeActivity } = useSubsystemHooks();
  const activity = useNodeActivity(identity, enabled);
  const [store] = useState(() => activityStore(activity));
  // Before paint, so a reader never shows a report older than the one just polled.
  useLayoutEffect(() => store.publish(activity), [store, activity]);
  return <NodeActivityContext.Provider value={store}>{children}</NodeActivityContext.Provider>;
}

/** The workspace's activity report, as the nearest `NodeActivityScope` polls it. */
export function useWorkspaceNodeActivity(): NodeActivityState {
  const store = useContext(NodeActivityContext);
  return useSyncExternalStore(store.subscribe, store.read, store.read);
}
