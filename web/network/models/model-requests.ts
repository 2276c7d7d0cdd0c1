// The "/model-settings" requests. Reads carry the client's default time limit; writes wait.
import { apiRequest } from '../../shell/api';
import type { ModelProvider, ModelSettings, OAuthState } from './model-records';

export type ModelSettingsStep =
  | 'default'
  | 'test'
  | 'test/stop'
  | 'provider/custom'
  | 'provider/key'
  | 'provider/rename'
  | 'provider/remove'
  | 'oauth/start'
  | 'oauth/open'
  | 'oauth/complete'
  | 'oauth/cancel';

export function readModelSettings(signal?: AbortSignal): Promise<ModelSettings> {
  return apiRequest<ModelSettings>('/model-settings', undefined, signal ? { signal } : {});
}

export function readProviders(signal?: AbortSignal): Promise<ModelProvider[]> {
  return apiRequest<ModelProvider[]>('/model-settings/providers', undefined, signal ? { signal } : {});
}

export function readSignIn(): Promise<OAuthState | null> {
  return apiRequest<OAuthState | null>('/model-settings/oauth');
}

export function postModelSettings<T = unknown>(step: ModelSettingsStep, body: unknown): Promise<T> {
  return apiRequest<T>(`/model-settings/${step}`, body);
}

export function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
