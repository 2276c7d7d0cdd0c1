// The snapshot the application root owns, and the sign-in records.

import type { NetworkSnapshot } from './network';
import type { Task } from './task';
import type { Workflow } from './workflow';

export interface User {
  id: string;
  /** The workspace's owner, who alone sees the settings, queue, recycle bin and knowledge library. */
  owner: boolean;
  name: string;
}

export interface EngineModel {
  id: string;
  name: string;
  providerID?: string;
  providerName?: string;
  modelName?: string;
  accountName?: string;
  sourceProviderID?: string;
  contextWindow?: number;
  supportsImages?: boolean;
  reasoningEfforts?: string[];
}

export interface EngineStatus {
  ready: boolean;
  error: string | null;
  version: string;
  models: EngineModel[];
}

export interface ExecutionPolicy {
  enabled: boolean;
  approvalMode: 'ask' | 'auto' | 'full';
  projectID: string | null;
  model: string | null;
  reasoningEffort?: string;
  maxConcurrent: number;
  updatedAt: string;
}

export interface ConversationPreference {
  title?: string;
  pinned?: boolean;
  [field: string]: unknown;
}

/** Records whose fields belong to the views that use them; the root only passes them on. */
type OpaqueRecord = Record<string, unknown>;

export interface Bootstrap {
  user: User;
  users: User[];
  engine: EngineStatus;
  network: NetworkSnapshot;
  tasks: Task[];
  workflows: Workflow[];
  projects: OpaqueRecord[];
  executionPolicy: ExecutionPolicy;
  defaultModel: string | null;
  conversationDrafts: OpaqueRecord;
  conversationTrash?: OpaqueRecord[];
  conversationPreferences: Record<string, ConversationPreference>;
  directoryAliases: OpaqueRecord;
  resourceDirectory: unknown;
}

export interface AuthState {
  setupRequired: boolean;
}

export type SignInMode = 'login' | 'setup' | 'join';
