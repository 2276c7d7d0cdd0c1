import type { KnowledgeKind } from '../../records/knowledge';

export function KindPill({ kind }: { kind: KnowledgeKind }) {
  return <span className={`knowledge-pill kind-${kind}`}>{kind === 'skill' ? 'Skill' : 'Wiki'}</span>;
}
