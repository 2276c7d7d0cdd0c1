// The token rates and activity state of this device's model calls, read from the node activity
// snapshot by both the node telemetry and the activity panel.
export interface ModelActivityCounts {
  active?: number;
  tools?: number;
  waiting?: number;
}

export interface ModelActivity {
  inputTokensPerSecond?: unknown;
  outputTokensPerSecond?: unknown;
  inputComplete?: boolean;
  outputComplete?: boolean;
  limited?: boolean;
  countsComplete?: boolean;
  counts?: ModelActivityCounts;
}

export type ModelActivityState = 'loading' | 'unavailable' | 'partial' | 'waiting' | 'active' | 'recent' | 'idle';

const ACTIVITY_FRESH_MS = 5_000;

export function rateOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null;
}

export function modelActivityRates(models: ModelActivity | null | undefined): {
  inputTokensPerSecond: number | null;
  outputTokensPerSecond: number | null;
} {
  const usable = (complete: boolean | undefined) => Boolean(models && complete && !models.limited);
  return {
    inputTokensPerSecond: usable(models?.inputComplete) ? rateOrNull(models!.inputTokensPerSecond) : null,
    outputTokensPerSecond: usable(models?.outputComplete) ? rateOrNull(models!.outputTokensPerSecond) : null,
  };
}

export function modelActivityState(models: ModelActivity | null | undefined, loading: boolean): ModelActivityState {
  if (!models) return loading ? 'loading' : 'unavailable';
  if (models.limited || !models.countsComplete) return 'partial';
  const output = modelActivityRates(models).outputTokensPerSecond;
  if (models.counts?.active) return output === null && !models.counts.tools && !models.counts.waiting ? 'waiting' : 'active';
  return (output ?? 0) > 0 ? 'recent' : 'idle';
}

export function formatTokenRate(value: number): string {
  if (value >= 1_000_000) return `${(value / 1_000_000).toFixed(1)}m`;
  if (value >= 1_000) return `${(value / 1_000).toFixed(1)}k`;
  if (value >= 100) return String(Math.round(value));
  return value.toFixed(1);
}

export function isActivityFresh(at: number, now: number, enabled: boolean, visible: boolean): boolean {
  return enabled && visible && at > 0 && now >= at && now - at < ACTIVITY_FRESH_MS;
}

export function hasNewAttentionItems<T extends { key: string }>(previous: readonly T[] | null, next: readonly T[]): boolean {
  if (previous === null || next.length <= previous.length) return false;
  const known = new Set(previous.map((item) => item.key));
  return next.some((item) => !known.has(item.key));
}

export function knowledgeActivityKey(entry: { id: string; updatedAt: string; occurrences?: number }): string {
  return `${entry.id}:${entry.updatedAt}:${entry.occurrences ?? 0}`;
}
