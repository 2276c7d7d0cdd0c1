// The keys that scope what a workspace keeps per user and local device.
import { useMemo } from 'react';

import { draftsScopeKey } from '../drafts/draft-model';

/** The local node id of the snapshot, or "local" when the snapshot names none. */
const nodePart = (localNodeID: string | undefined | null) => localNodeID || 'local';

export function identityScopeKey(userID: string, localNodeID: string | undefined | null): string {
  return `${userID}:${localNodeID ?? ''}`;
}

export function onboardingScopeKey(userID: string, localNodeID: string | undefined | null): string {
  return `tarnwey:cockpit-onboarding:dismissed:v1:${nodePart(localNodeID)}:${userID}`;
}

export function attentionControllerKey(userID: string, localNodeID: string | undefined | null): string {
  return `${nodePart(localNodeID)}:${userID}`;
}

export interface WorkspaceScopes {
  identity: string;
  drafts: string;
  onboarding: string;
  attention: string;
}

export function useWorkspaceScopes(userID: string, localNodeID: string | undefined): WorkspaceScopes {
  return useMemo(
    () => ({
      identity: identityScopeKey(userID, localNodeID),
      drafts: draftsScopeKey(localNodeID, userID),
      onboarding: onboardingScopeKey(userID, localNodeID),
      attention: attentionControllerKey(userID, localNodeID),
    }),
    [userID, localNodeID],
  );
}
