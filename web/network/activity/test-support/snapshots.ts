import type { KnowledgeActivity, NodeActivitySnapshot } from '../node-activity-records';

export const SAMPLED = 1_700_000_000_000;

export function knowledgeEntry(overrides: Partial<KnowledgeActivity> = {}): KnowledgeActivity {
  return { id: 'k1', action: 'search', status: 'running', updatedAt: SAMPLED - 100, completedAt: 0, error: '', activeCount: 1, occurrences: 1, ...overrides };
}

export function activitySnapshot(overrides: Partial<NodeActivitySnapshot['models']> = {}, knowledge: KnowledgeActivity[] = []): NodeActivitySnapshot {
  return {
    models: {
      sampledAt: SAMPLED,
      inputTokensPerSecond: 12,
      inputComplete: true,
      outputTokensPerSecond: 0,
      outputComplete: true,
      limited: false,
      countsComplete: true,
      counts: { active: 0, generating: 0, tools: 0, waiting: 0, failed: 0 },
      connections: [],
      ...overrides,
    },
    knowledge,
  };
}
