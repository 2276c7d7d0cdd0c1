// The hooks of the subsystem folders that the workspace calls every render. A hook nobody provided
// is replaced by a stand-in that reports nothing, so the order of hooks never changes.
import { useWorkspaceMounts } from './mounts';
import type { AttentionController, NodeActivityState, UseAttention, UseNodeActivity } from './mount-props';

const NO_ATTENTION: AttentionController = { snapshot: null };
const NO_ACTIVITY: NodeActivityState = { snapshot: null, now: 0, visible: false, loading: false };

const useNoAttention: UseAttention = () => NO_ATTENTION;
const useNoNodeActivity: UseNodeActivity = () => NO_ACTIVITY;

export function useSubsystemHooks(): { useAttention: UseAttention; useNodeActivity: UseNodeActivity } {
  const mounts = useWorkspaceMounts();
  return {
    useAttention: mounts.useAttention ?? useNoAttention,
    useNodeActivity: mounts.useNodeActivity ?? useNoNodeActivity,
  };
}
