// The searchable pieces of a conversation: what the transcript shows of it, each piece naming the
// element that shows it, so that a hit can be scrolled into view.
import type { Workflow } from '../../records/workflow';
import type { ConversationItem } from '../records/conversation-items';
import { conversationSummaryText } from '../records/status-texts';
import {
  attemptResultText,
  currentRoundRequestID,
  queuedWorkflowMessages,
  workflowFinalResponses,
  workflowRoundViews,
} from '../records/workflow-rules';
import { type SearchTarget, searchTargetId } from './highlights';

export interface SearchSegment {
  id: string;
  text: string;
  target: SearchTarget;
  /** The workflow round, from 1. */
  round?: number;
}

export interface SearchDocument {
  key: string;
  segments: readonly SearchSegment[];
}

/** Texts the history search adds to a conversation's own: its device and its working directory. */
export interface SearchExtras {
  device?: string;
  directory?: string;
}

function segment(text: string, target: SearchTarget, round?: number): SearchSegment[] {
  if (text.trim() === '') return [];
  return [{ id: searchTargetId(target), text, target, ...(round === undefined ? {} : { round }) }];
}

function roundSegments(view: Workflow, round: number): SearchSegment[] {
  const roundID = currentRoundRequestID(view);
  const responses = workflowFinalResponses(view);
  const segments = segment(view.description, { kind: 'requirement', roundID }, round);
  for (const response of responses) {
    const target: SearchTarget = { kind: 'response', roundID, stepID: response.step.id, attempt: response.attempt.number };
    segments.push(...segment(response.summary, target, round));
  }
  segments.push(...segment(view.summary ?? '', { kind: 'plan', roundID }, round));
  for (const step of [view.planner, ...view.steps]) {
    for (const attempt of step.attempts) {
      if (responses.some((response) => response.attempt === attempt)) continue;
      const target: SearchTarget = { kind: 'step', roundID, stepID: step.id, attempt: attempt.number };
      segments.push(...segment(attemptResultText(step, attempt), target, round));
    }
  }
  return segments;
}

const cache = new WeakMap<ConversationItem, SearchSegment[]>();

/**
 * A conversation's segments in the order the transcript shows them. Items that did not change keep
 * their object across snapshots, so their segments are built once.
 */
export function searchSegments(item: ConversationItem): readonly SearchSegment[] {
  const cached = cache.get(item);
  if (cached) return cached;
  const segments = segment(item.title, { kind: 'title' });
  const workflow = item.workflow;
  if (workflow) {
    workflowRoundViews(workflow).forEach((view, index) => segments.push(...roundSegments(view, index + 1)));
    for (const message of queuedWorkflowMessages(workflow)) {
      segments.push(...segment(message.text, { kind: 'queued', messageID: message.requestID }));
    }
  } else {
    segments.push(...segment(item.description, { kind: 'requirement' }));
    if (item.localTask) {
      for (const message of item.localTask.messages) {
        if (message.role === 'assistant') segments.push(...segment(message.text, { kind: 'message', messageID: message.id }));
      }
    } else {
      segments.push(...segment(conversationSummaryText(item), { kind: 'summary' }));
    }
  }
  cache.set(item, segments);
  return segments;
}

export function searchIndex(items: readonly ConversationItem[], extras?: (item: ConversationItem) => SearchExtras): SearchDocument[] {
  return items.map((item) => {
    const own = searchSegments(item);
    if (!extras) return { key: item.key, segments: own };
    const { device = '', directory = '' } = extras(item);
    return { key: item.key, segments: [...own, ...segment(device, { kind: 'device' }), ...segment(directory, { kind: 'directory' })] };
  });
}
