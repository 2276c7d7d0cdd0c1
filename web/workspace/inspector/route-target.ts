// Where the next new conversation's work goes, as the inspector names it.
import type { DraftRouting } from '../drafts/draft-model';
import type { NodeNameOf, RouteMode } from '../mounts/mount-props';

export function routeTargetOf(routing: DraftRouting, nodeName: NodeNameOf): { targetNodeID: string | null; targetMode: RouteMode; targetName: string } {
  if (routing.kind === 'workflow' && routing.target.mode !== 'automatic') {
    return { targetNodeID: routing.target.nodeID, targetMode: routing.target.mode, targetName: routing.name || nodeName(routing.target.nodeID) };
  }
  if (routing.kind === 'node') return { targetNodeID: routing.nodeID, targetMode: 'preferred', targetName: nodeName(routing.nodeID) };
  return { targetNodeID: null, targetMode: 'preferred', targetName: '' };
}
