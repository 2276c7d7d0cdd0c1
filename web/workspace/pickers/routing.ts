// The routing target of a new conversation and its mention in the text: choosing a device on a
// card or in a menu rewrites "@name" / "@@name", and typing those changes the target's mode.
import type { WorkflowTarget } from '../../records/workflow';
import type { DraftRouting } from '../drafts/draft-model';

export type TargetMode = 'preferred' | 'locked';

/** The target a draft's routing names: an older "node" routing counts as preferred on that device. */
export function draftTarget(routing: DraftRouting): WorkflowTarget {
  if (routing.kind === 'workflow') return routing.target;
  if (routing.kind === 'node') return { mode: 'preferred', nodeID: routing.nodeID };
  return { mode: 'automatic' };
}

/** No device is named, or the named one is this device. */
export function workStaysHere(target: WorkflowTarget, localNodeID: string | undefined): boolean {
  return target.mode === 'automatic' || target.nodeID === localNodeID;
}

/**
 * The target after `routeToNode`: an explicit mode wins; without one, the current device steps
 * preferred → locked (a peer) → cleared, another device starts locked here and preferred on a peer.
 */
export function nextTarget(current: WorkflowTarget, nodeID: string | null, mode: TargetMode | null | undefined, localNodeID: string | undefined): WorkflowTarget {
  if (nodeID === null || mode === null) return { mode: 'automatic' };
  if (mode !== undefined) return { mode, nodeID };
  if (current.mode !== 'automatic' && current.nodeID === nodeID) {
    return nodeID !== localNodeID && current.mode === 'preferred' ? { mode: 'locked', nodeID } : { mode: 'automatic' };
  }
  return { mode: nodeID === localNodeID ? 'locked' : 'preferred', nodeID };
}

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');

function mentionPattern(name: string): RegExp {
  return new RegExp(`(^|\\s)(@@?)${escape(name)}(?=\\s|$)`, 'u');
}

/** The first mention of `name` replaced by the new mode and name, or removed with its marker. */
export function rewriteMention(text: string, name: string, next: { mode: TargetMode; name: string } | null): string {
  if (name === '') return text;
  return text.replace(mentionPattern(name), (_match, space: string) => (next ? `${space}${next.mode === 'locked' ? '@@' : '@'}${next.name}` : space));
}

function insideCode(before: string): boolean {
  if ((before.match(/```/g)?.length ?? 0) % 2 === 1) return true;
  const lastLine = before.slice(before.lastIndexOf('\n') + 1).replace(/```/g, '');
  return (lastLine.match(/`/g)?.length ?? 0) % 2 === 1;
}

/** The mode the text gives the target: its first mention outside code, or null when none. */
export function mentionedMode(text: string, name: string): TargetMode | null {
  if (name === '') return null;
  const pattern = new RegExp(mentionPattern(name).source, 'gu');
  for (const match of text.matchAll(pattern)) {
    const start = (match.index ?? 0) + match[1]!.length;
    if (insideCode(text.slice(0, start))) continue;
    return match[2] === '@@' ? 'locked' : 'preferred';
  }
  return null;
}

/** The text and routing once the target becomes `next` on the device called `nextName`; the old target's mention follows. */
export function retarget(
  draft: { text: string; routing: DraftRouting },
  next: WorkflowTarget,
  nextName: string,
  oldName: string,
): { text: string; routing: DraftRouting } {
  const text = rewriteMention(draft.text, oldName, next.mode === 'automatic' ? null : { mode: next.mode, name: nextName });
  if (next.mode === 'automatic') return { text, routing: { kind: 'workflow', target: next } };
  return { text, routing: { kind: 'workflow', target: next, name: nextName } };
}

/** The routing the text asks for: the target's first mention outside code sets its mode; null when nothing changes. */
export function routingFromText(routing: DraftRouting, text: string, name: string): DraftRouting | null {
  const target = draftTarget(routing);
  if (target.mode === 'automatic') return null;
  const mode = mentionedMode(text, name);
  if (mode === null || mode === target.mode) return null;
  return { kind: 'workflow', target: { mode, nodeID: target.nodeID }, name };
}
