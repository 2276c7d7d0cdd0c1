// The knowledge catalogue and the prompt templates the completion menus offer, cached per drafts
// scope for the life of the page. The template library drops its scope's copy after a change, so
// the next "/" loads the templates again.
import type { KnowledgeEntry } from '../../records/knowledge';
import type { PromptTemplateRecord } from './slash-commands';

const templates = new Map<string, readonly PromptTemplateRecord[] | 'failed'>();
const knowledge = new Map<string, readonly KnowledgeEntry[]>();

export const completionCache = {
  templates: (scopeKey: string) => templates.get(scopeKey),
  setTemplates: (scopeKey: string, value: readonly PromptTemplateRecord[] | 'failed') => void templates.set(scopeKey, value),
  dropTemplates: (scopeKey: string) => void templates.delete(scopeKey),
  knowledge: (scopeKey: string) => knowledge.get(scopeKey),
  setKnowledge: (scopeKey: string, value: readonly KnowledgeEntry[]) => void knowledge.set(scopeKey, value),
};
