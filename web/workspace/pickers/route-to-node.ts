// Routing the new conversation to a device from a card, the inspector or a command: the target
// steps by `nextTarget`, and the text's mention of the old target follows the new one.
import { useSyncExternalStore } from 'react';

import type { Node } from '../../records/network';
import type { DraftPatch } from '../drafts/draft-edits';
import { type ConversationDraft, type DraftRouting, NEW_DRAFT_KEY } from '../drafts/draft-model';
import type { DraftStoreHandle } from '../drafts/use-draft-store';
import { routeTargetOf } from '../inspector/route-target';
import type { NodeNameOf, RouteMode } from '../mount-props';
import { nextTarget, rewriteMention } from './routing';

/** The new conversation's routing; re-renders its caller when the routing changes, not the text. */
export function useNewDraftRouting(store: Pick<DraftStoreHandle, 'subscribe' | 'readDraft'>): DraftRouting {
  return useSyncExternalStore(store.subscribe, () => store.readDraft(NEW_DRAFT_KEY).routing);
}

/** The edit that routes a draft to `node` (null for automatic); `mode` undefined steps the mode. */
export function routedDraftPatch(
  draft: ConversationDraft,
  node: Node | null,
  mode: RouteMode | null | undefined,
  localNodeID: string | undefined,
  nodeName: NodeNameOf,
): DraftPatch {
  const old = routeTargetOf(draft.routing, nodeName);
  const current = old.targetNodeID === null ? { mode: 'automatic' as const } : { mode: old.targetMode, nodeID: old.targetNodeID };
  const target = nextTarget(current, node?.id ?? null, mode, localNodeID);
  const routed = target.mode !== 'automatic' && node !== null;
  const routing: DraftRouting = routed ? { kind: 'workflow', target, name: node.name } : { kind: 'workflow', target: { mode: 'automatic' } };
  const text = rewriteMention(draft.text, old.targetName, routed ? { mode: target.mode, name: node.name } : null);
  return text === draft.text ? { routing } : { routing, text };
}

/** Routes the new conversation's draft; the caller has checked that the user may route now. */
export function routeNewDraft(
  store: Pick<DraftStoreHandle, 'readDraft' | 'editDraft'>,
  node: Node | null,
  mode: RouteMode | null | undefined,
  localNodeID: string | undefined,
  nodeName: NodeNameOf,
): void {
  store.editDraft(NEW_DRAFT_KEY, routedDraftPatch(store.readDraft(NEW_DRAFT_KEY), node, mode, localNodeID, nodeName));
}
