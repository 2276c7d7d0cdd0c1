// The knowledge library's requests to the local service. Reads are limited by apiRequest's
// default; writes wait unless a caller gives a limit.
import type {
  KnowledgeCatalog,
  KnowledgeDocument,
  KnowledgeEntry,
  KnowledgeKind,
  KnowledgeRevision,
  KnowledgeSearchEntry,
  KnowledgeSearchResult,
  MemoryEntry,
  ProjectRules,
} from '../../records/knowledge';
import { apiRequest, knowledgeErrorText, type ApiRequestOptions } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { translateServiceText } from '../../shell/messages';
import { isPlainRecord } from '../../shell/own-key';
import { CATEGORY_PATH_MAX } from './category-paths';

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
  apiRequest<unknown>('/knowledge/search', query, options).then(readKnowledgeSearchResult);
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

// A Brain's catalogue comes from other devices: an entry is kept only with each field it shows as
// text and a category within the path limit.
const SEARCH_ENTRY_TEXTS = ['id', 'brainID', 'nodeID', 'nodeName', 'kind', 'name', 'description', 'category', 'revision', 'updatedAt'] as const;

const isSearchEntry = (value: unknown): value is KnowledgeSearchEntry =>
  isPlainRecord(value) && SEARCH_ENTRY_TEXTS.every((name) => typeof value[name] === 'string') && (value.category as string).length <= CATEGORY_PATH_MAX;

/** A search reply as the library may read it: sound entries, the unavailable sources' names, the next offset or null. */
export function readKnowledgeSearchResult(value: unknown): KnowledgeSearchResult {
  const reply = isPlainRecord(value) ? value : {};
  return {
    entries: Array.isArray(reply.entries) ? reply.entries.filter(isSearchEntry) : [],
    unavailable: Array.isArray(reply.unavailable) ? reply.unavailable.filter((each): each is string => typeof each === 'string') : [],
    next: typeof reply.next === 'number' ? reply.next : null,
  };
}

/**
 * The text a failure shows: knowledge codes in their own words, anything else through the
 * service-text table (apiRequest's errors arrive already worded and pass unchanged).
 */
export function knowledgeFailureText(failure: unknown): string {
  const message = failure instanceof Error ? failure.message : String(failure ?? '');
  return knowledgeErrorText(message) || translateServiceText(message);
}
