// Where the new conversation runs: the operations the inspector, the device cards, the settings
// dialog and the chip call, and the text sync that lets "@name" / "@@name" in the message set the
// target's mode. Each keeps the mention in the text and the routing in step.
import { useCallback, useMemo, useRef } from 'react';

import type { NetworkSnapshot, Node } from '../../records/network';
import type { WorkflowTarget } from '../../records/workflow';
import type { DraftPatch } from '../drafts/draft-edits';
import { type DraftRouting, NEW_DRAFT_KEY } from '../drafts/draft-model';
import type { DraftStoreHandle } from '../drafts/use-draft-store';
import { type TargetMode, draftTarget, nextTarget, retarget, routingFromText } from './routing';

export interface RoutingInput {
  drafts: Pick<DraftStoreHandle, 'readDraft' | 'editDraft' | 'choices' | 'updateChoices'>;
  network: Pick<NetworkSnapshot, 'local' | 'paired'>;
  owner: boolean;
  selectedKey: string | null;
  isLocked: () => boolean;
  /** The project a target device starts with when none is chosen: the policy's, else the first. */
  defaultProjectID: string;
}

export interface RoutingOperations {
  /** A node steps its target through the modes (`mode` undefined), takes the given mode, or (null) clears it. */
  routeToNode: (node: Node | null, mode?: TargetMode | null) => void;
  setTargetMode: (mode: TargetMode | null) => void;
  setExecutionLocation: (choice: 'local' | 'automatic') => void;
  /** The new conversation's edit with the routing its text now asks for. */
  withTextSync: (patch: DraftPatch) => DraftPatch;
}

function knownNodes(network: RoutingInput['network']): Node[] {
  return [network.local, ...(network.paired ?? [])].filter((node): node is Node => Boolean(node));
}

/** The name a target is mentioned by: the device's own while it is known, else the one the routing kept. */
export function targetName(routing: DraftRouting, nodes: readonly Node[]): string {
  const target = draftTarget(routing);
  if (target.mode === 'automatic') return '';
  return nodes.find((node) => node.id === target.nodeID)?.name ?? (routing.kind === 'workflow' ? (routing.name ?? '') : '');
}

export function useRouting(input: RoutingInput): RoutingOperations {
  const latest = useRef(input);
  latest.current = input;

  const moveTo = useCallback((next: WorkflowTarget, nextName: string) => {
    const { drafts, network, selectedKey, defaultProjectID } = latest.current;
    if (selectedKey !== null) return;
    const draft = drafts.readDraft(NEW_DRAFT_KEY);
    drafts.editDraft(NEW_DRAFT_KEY, retarget(draft, next, nextName, targetName(draft.routing, knownNodes(network))));
    if (next.mode !== 'automatic' && drafts.choices.projectID === '' && defaultProjectID !== '') drafts.updateChoices({ projectID: defaultProjectID });
  }, []);

  const routeToNode = useCallback(
    (node: Node | null, mode?: TargetMode | null) => {
      const now = latest.current;
      if (now.isLocked() || !now.owner || now.selectedKey !== null) return;
      const current = draftTarget(now.drafts.readDraft(NEW_DRAFT_KEY).routing);
      const next = nextTarget(current, node?.id ?? null, mode, now.network.local?.id);
      moveTo(next, node?.name ?? '');
    },
    [moveTo],
  );

  const setTargetMode = useCallback(
    (mode: TargetMode | null) => {
      const { drafts, network } = latest.current;
      const routing = drafts.readDraft(NEW_DRAFT_KEY).routing;
      const target = draftTarget(routing);
      if (target.mode === 'automatic') return;
      moveTo(mode === null ? { mode: 'automatic' } : { mode, nodeID: target.nodeID }, targetName(routing, knownNodes(network)));
    },
    [moveTo],
  );

  const setExecutionLocation = useCallback(
    (choice: 'local' | 'automatic') => {
      const local = latest.current.network.local;
      if (choice === 'local' && local) moveTo({ mode: 'locked', nodeID: local.id }, local.name);
      else moveTo({ mode: 'automatic' }, '');
    },
    [moveTo],
  );

  const withTextSync = useCallback((patch: DraftPatch): DraftPatch => {
    const { drafts, network, selectedKey } = latest.current;
    if (selectedKey !== null || patch.text === undefined || patch.routing !== undefined) return patch;
    const routing = drafts.readDraft(NEW_DRAFT_KEY).routing;
    const name = targetName(routing, knownNodes(network));
    const synced = name === '' ? null : routingFromText(routing, patch.text, name);
    return synced ? { ...patch, routing: synced } : patch;
  }, []);

  return useMemo(() => ({ routeToNode, setTargetMode, setExecutionLocation, withTextSync }), [routeToNode, setTargetMode, setExecutionLocation, withTextSync]);
}
