import type { OAuthPrompt, OAuthState } from './model-records';
import { ownValue } from '../../shell/own-key';

const activeStatuses: ReadonlySet<string> = new Set(['starting', 'waiting', 'connecting', 'saving']);

export function isOAuthActive(state: OAuthState | null | undefined): boolean {
  return state !== null && state !== undefined && activeStatuses.has(state.status);
}

export function isPromptShown(prompt: OAuthPrompt, values: Readonly<Record<string, string>>): boolean {
  const when = prompt.when;
  if (!when) return true;
  const value = ownValue(values, when.key);
  return when.op === 'eq' ? value === when.value : value !== when.value;
}
