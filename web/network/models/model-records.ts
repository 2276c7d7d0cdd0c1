// The records of the local service's model configuration as the page reads them. No record here
// carries a credential: keys travel only from the page to the service, never back.

/** "testing", "passed", "failed", "interrupted" or whatever a newer service sends. */
export type ModelCheckStatus = 'testing' | 'passed' | 'failed' | 'interrupted' | (string & {});

export interface ModelCheck {
  status: ModelCheckStatus;
  message: string;
  at?: string | number | null;
}

export interface ModelChoice {
  id: string;
  name: string;
}

export interface ModelSettings {
  models: ModelChoice[];
  defaultModel: string;
  checks: Record<string, ModelCheck>;
  busy: boolean;
  busyReason?: string;
}

export interface OAuthPromptOption {
  value: string;
  label: string;
}

export interface OAuthPrompt {
  key: string;
  type: string;
  message: string;
  placeholder?: string;
  options?: OAuthPromptOption[];
  when?: { key: string; op: string; value: string };
}

export interface OAuthMethod {
  index: number;
  label: string;
  prompts: OAuthPrompt[];
}

export type ConnectionProtocol = 'chat' | 'responses';

export interface CustomConnection {
  id: string;
  name: string;
  baseURL: string;
  protocol: ConnectionProtocol;
  models: ModelChoice[];
  context: number;
  output: number;
  keyless: boolean;
}

export interface ModelProvider {
  id: string;
  name: string;
  oauth: OAuthMethod[];
  apiKey: boolean;
  custom: CustomConnection | null;
  account?: { providerID: string; name: string };
  connected: boolean;
  accountName?: string;
  modelCount: number;
  accountError?: string;
}

export type OAuthStatus =
  | 'starting'
  | 'waiting'
  | 'connecting'
  | 'saving'
  | 'connected'
  | 'cancelled'
  | 'failed'
  | (string & {});

export interface OAuthState {
  id: string;
  status: OAuthStatus;
  providerID: string;
  accountID?: string;
  message?: string;
  instructions?: string;
  url?: string;
  mode?: string;
}

/** Sent with a key or a sign-in: `id` only when an existing account is meant. */
export interface AccountDescriptor {
  id?: string;
  name: string;
}

export const connectionModes = ['oauth', 'api', 'custom'] as const;
export type ConnectionMode = (typeof connectionModes)[number];

/** A provider entry the user saved: signed in, a custom connection or an extra account. */
export function isSavedConnection(provider: ModelProvider): boolean {
  return provider.connected || provider.custom !== null || provider.account !== undefined;
}

/** A POST reply that carries `models` is a whole `ModelSettings`; others only acknowledge. */
export function settingsFromReply(reply: unknown): ModelSettings | null {
  return typeof reply === 'object' && reply !== null && Array.isArray((reply as { models?: unknown }).models)
    ? (reply as ModelSettings)
    : null;
}

/** Whether some check still runs (the views then reload quietly). */
export function hasRunningCheck(settings: ModelSettings | null): boolean {
  return settings !== null && Object.values(settings.checks ?? {}).some((check) => check?.status === 'testing');
}

/** The saved connection a model id belongs to: its id followed by "/" begins the model id. */
export function connectionOfModel<T extends { id: string }>(connections: readonly T[], modelID: string): T | undefined {
  return connections.find((connection) => modelID.startsWith(`${connection.id}/`));
}
