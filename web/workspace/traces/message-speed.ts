// The average token speed of an assistant reply: the engine's own counts once the reply is
// complete, an estimate from the text so far while it runs.
import type { TaskMessage } from '../../records/task';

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

function streamedText(message: TaskMessage): string {
  const parts = message.parts ?? [];
  const fromParts = parts.map((part) => (part.type === 'tool' ? (part.input ?? '') : (part.text ?? ''))).join('');
  return fromParts !== '' ? fromParts : message.text;
}

export function messageSpeed(message: TaskMessage, active: boolean, now: number): MessageSpeedValue | null {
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
    tokens = estimatedTokens(streamedText(message));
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
