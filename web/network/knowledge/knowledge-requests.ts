// The knowledge library's requests to the local service. Reads are limited by apiRequest's
// default; writes wait unless a caller gives a limit.
import type {
  KnowledgeCatalog,
  KnowledgeDocument,
  KnowledgeEntry,
  KnowledgeKind,
  KnowledgeRevision,
  KnowledgeSearchResult,
  MemoryEntry,
  ProjectRules,
} from '../../records/knowledge';
import { apiRequest, knowledgeErrorText, type ApiRequestOptions } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { translateServiceText } from '../../shell/messages';

export const REMOTE_SEARCH_LIMIT_MS = 45_000;

export interface KnowledgeSearchQuery {
  brainID: string;
  kind?: KnowledgeKind;
  text: string;
  category: string;
  offset?: number;
}

export interface MemoryDraft {
  id?: string;
  expectedRevision?: string;
  name: string;
  description: string;
  category: string;
  body: string;
  projectID: string | null;
}

export interface SkillDraft {
  name: string;
  description: string;
  category: string;
  body: string;
  projectID: string | null;
}

export interface ShareTarget {
  id: string;
  revision: string;
  updatedAt: string;
}

export const loadKnowledgeCatalog = (options?: ApiRequestOptions) =>
  apiRequest<KnowledgeCatalog>('/knowledge', undefined, options);
export const refreshKnowledge = () => apiRequest<unknown>('/knowledge/refresh', {});
export const organizeKnowledge = () => apiRequest<unknown>('/knowledge/organize', {});
export const searchKnowledge = (query: KnowledgeSearchQuery, options?: ApiRequestOptions) =>
  apiRequest<KnowledgeSearchResult>('/knowledge/search', query, options);
export const readKnowledge = (request: { brainID: string | null; nodeID: string; id: string }) =>
  apiRequest<KnowledgeDocument>('/knowledge/read', request);
export const knowledgeHistory = (id: string) => apiRequest<KnowledgeRevision[]>(apiPath('/knowledge/history', id));
export const readMemory = (id: string) => apiRequest<MemoryEntry>(apiPath('/knowledge/memory', id));
export const saveMemory = (draft: MemoryDraft) => apiRequest<KnowledgeEntry>('/knowledge/memory', draft);
export const registerSkill = (request: { directory: string; projectID: string | null }) =>
  apiRequest<unknown>('/knowledge/skills/register', request);
export const saveSkillDraft = (draft: SkillDraft) => apiRequest<KnowledgeEntry>('/knowledge/skills/draft', draft);
export const shareKnowledge = (request: { entries: ShareTarget[]; brains: string[] }) =>
  apiRequest<unknown>('/knowledge/share-many', request);
export const removeKnowledge = (request: { id: string; revision: string }) =>
  apiRequest<unknown>('/knowledge/remove', request);
export const readRules = (projectID: string | null) => apiRequest<ProjectRules>('/knowledge/rules/read', { projectID });
export const saveRules = (request: { projectID: string | null; body: string; revision: string }) =>
  apiRequest<unknown>('/knowledge/rules/save', request);

/**
 * The text a failure shows: knowledge codes in their own words, anything else through the
 * service-text table (apiRequest's errors arrive already worded and pass unchanged).
 */
export function knowledgeFailureText(failure: unknown): string {
  const message = failure instanceof Error ? failure.message : String(failure ?? '');
  return knowledgeErrorText(message) || translateServiceText(message);
}
