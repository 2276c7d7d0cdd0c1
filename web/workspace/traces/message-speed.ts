// The average token speed of an assistant reply: the engine's own counts once the reply is
// complete, an estimate from the text so far while it runs.
import type { MessagePart, TaskMessage } from '../../records/task';
import { growthSince, type Path } from '../../shell/live/message-patch';
import { keepNewest } from '../../shell/live/newest-kept';

export interface MessageSpeedValue {
  value: number;
  estimated: boolean;
}

const MINIMUM_SECONDS = 0.5;

function isCountable(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;
}

/** CJK characters cost about one and a half tokens, every other character a quarter. */
export function estimatedTokens(text: string): number {
  let tokens = 0;
  for (const character of text) {
    const code = character.codePointAt(0) ?? 0;
    const wide =
      (code >= 0x2e80 && code <= 0xa4cf) || (code >= 0xac00 && code <= 0xd7af) || (code >= 0xf900 && code <= 0xfaff);
    tokens += wide ? 1.5 : 0.25;
  }
  return tokens;
}

const partText = (part: MessagePart) => (part.type === 'tool' ? (part.input ?? '') : (part.text ?? ''));

/** Whether the estimate reads the parts' texts (else the message text, when the parts give none). */
const countsParts = (message: TaskMessage) => (message.parts ?? []).some((part) => partText(part) !== '');

function streamedText(message: TaskMessage): string {
  return countsParts(message) ? (message.parts ?? []).map(partText).join('') : message.text;
}

export type TokenCount = (message: TaskMessage) => number;

const allTokens: TokenCount = (message) => estimatedTokens(streamedText(message));

/**
 * How many counted versions a count goes on from. Two versions can be drawn by turns: a reloaded
 * snapshot's, drawn in a transition that the stream's next delta sets aside, and the stream's own.
 */
const COUNTS_KEPT = 3;

/**
 * A running reply's estimated tokens, version after version: where the page rebuilt a version, in
 * one step or a few, from a version counted lately by appending text, only the appended text is
 * counted, so a growing reply costs what it grew by, not its whole length again.
 */
export function createTokenCounter(estimate: (text: string) => number = estimatedTokens): TokenCount {
  // The latest versions counted, with their counts.
  const recent = new Map<TaskMessage, number>();
  const added = (message: TaskMessage, before: TaskMessage): number | null => {
    const growth = growthSince(message, before);
    const parts = countsParts(message);
    if (growth === null || parts !== countsParts(before)) return null;
    const counted = (path: Path) => (parts ? path[0] === 'parts' && (path[2] === 'text' || path[2] === 'input') : path.length === 1 && path[0] === 'text');
    let tokens = 0;
    for (const path of growth.replaced) {
      const newPart = parts && path.length === 2 && path[0] === 'parts' && Number(path[1]) >= (before.parts?.length ?? 0);
      if (newPart) tokens += estimate(partText(message.parts![Number(path[1])]!));
      else if (path.length === 0 || counted(path) || (path[0] === 'parts' && (path.length < 3 || path[2] === 'type'))) return null;
    }
    for (const { path, text } of growth.appended) {
      // An appended tool output or a reasoning part's text under a tool's name counts only where it is read.
      if (!counted(path)) continue;
      const part = parts ? message.parts![Number(path[1])] : undefined;
      if (part === undefined || (part.type === 'tool') === (path[2] === 'input')) tokens += estimate(text);
    }
    return tokens;
  };
  // A copy not rebuilt from any version counted (a reloaded snapshot's) mostly goes on from the
  // newest one: comparing the texts is far cheaper than counting the whole text again.
  const countedAfter = (message: TaskMessage, newest: [TaskMessage, number] | undefined): number => {
    const text = streamedText(message);
    if (newest === undefined) return estimate(text);
    const [before, counted] = newest;
    const earlier = streamedText(before);
    return text.startsWith(earlier) ? counted + estimate(text.slice(earlier.length)) : estimate(text);
  };
  return (message) => {
    let tokens: number | null = null;
    for (const [before, counted] of [...recent].reverse()) {
      const grown = added(message, before);
      if (grown === null) continue;
      tokens = counted + grown;
      break;
    }
    tokens ??= countedAfter(message, [...recent].at(-1));
    keepNewest(recent, message, tokens, COUNTS_KEPT);
    return tokens;
  };
}

export function messageSpeed(message: TaskMessage, active: boolean, now: number, tokensOf: TokenCount = allTokens): MessageSpeedValue | null {
  const timing = message.timing;
  if (!timing || typeof timing.created !== 'number' || !Number.isFinite(timing.created)) return null;
  const complete = typeof timing.completed === 'number' && Number.isFinite(timing.completed);
  if (!complete && !active) return null;
  const seconds = ((complete ? timing.completed! : now) - timing.created) / 1000;
  if (!Number.isFinite(seconds) || seconds < MINIMUM_SECONDS) return null;
  let tokens: number;
  if (complete) {
    if (!isCountable(timing.outputTokens) || !isCountable(timing.reasoningTokens)) return null;
    tokens = timing.outputTokens + timing.reasoningTokens;
  } else {
    tokens = tokensOf(message);
  }
  const value = tokens / seconds;
  if (tokens <= 0 || !Number.isFinite(value)) return null;
  return { value, estimated: !complete };
}

/** True while the speed still changes with time. */
export function speedTicks(message: TaskMessage, active: boolean): boolean {
  const completed = message.timing?.completed;
  return active && !(typeof completed === 'number' && Number.isFinite(completed));
}
