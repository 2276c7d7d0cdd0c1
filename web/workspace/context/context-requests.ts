// The context panel's requests. Each write carries a request id that stays the same for the same
// path and body while the panel lives, so a write retried after a failure is recognised by the
// service as the same write; a changed body gets a new id.
import { apiPath } from '../../shell/api-path';
import type { Task } from '../../records/task';
import type { ConversationItem } from '../records/conversation-items';
import { workflowStepsAllRounds } from '../records/workflow-rules';
import { type ApiRequest, WRITE_TIMEOUT_MS } from '../requests/send-message';
import type {
  ContextData,
  ContextState,
  ExecutionContext,
  KnowledgeUsage,
  LinkedMemory,
  NoteHistoryEntry,
  SourcePage,
  SourceRead,
  TaskContextRecord,
} from './context-records';

export const MAX_INSPECTED_EXECUTIONS = 20;

/** The same text for equal values, whatever order their keys were written in. */
function canonical(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonical).join(',')}]`;
  if (value && typeof value === 'object') {
    const entries = Object.entries(value as Record<string, unknown>).filter(([, field]) => field !== undefined);
    return `{${entries.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([key, field]) => `${JSON.stringify(key)}:${canonical(field)}`).join(',')}}`;
  }
  return JSON.stringify(value);
}

export class RequestIDs {
  private readonly ids = new Map<string, string>();
  constructor(private readonly create: () => string = () => crypto.randomUUID()) {}

  /** The request id of a write: the one given before for the same path and body, else a new one. */
  for(path: string, body: unknown): string {
    const key = `${path}\n${canonical(body)}`;
    let id = this.ids.get(key);
    if (id === undefined) {
      id = this.create();
      this.ids.set(key, id);
    }
    return id;
  }
}

export interface NoteWrite {
  expectedVersion: number;
  kind: string;
  text: string;
  source: { id: string; revision: string; quote: string };
  supersedes?: string;
}

export interface MemoryWrite {
  expectedVersion: number;
  noteID: string;
  name: string;
  description: string;
  category: string;
  id?: string;
  expectedRevision?: string;
}

/** The local executions of a conversation whose context is inspected, first 20, without repeats. */
export function executionsToInspect(item: ConversationItem): { id: string; title: string }[] {
  const found: { id: string; title: string }[] = [];
  const seen = new Set<string>();
  const add = (id: string, title: string) => {
    if (seen.has(id)) return;
    seen.add(id);
    found.push({ id, title });
  };
  if (item.workflow) {
    for (const step of workflowStepsAllRounds(item.workflow)) {
      for (const attempt of step.attempts) if (attempt.kind === 'local') add(attempt.executionID, step.title);
    }
  } else if (item.localTask) add(item.localTask.id, item.localTask.title);
  return found.slice(0, MAX_INSPECTED_EXECUTIONS);
}

const settledValue = <T,>(result: PromiseSettledResult<T>): T | undefined => (result.status === 'fulfilled' ? result.value : undefined);

export function createContextRequests(api: ApiRequest, ids: RequestIDs) {
  const write = <T,>(path: string, body: object) => api<T>(path, { ...body, requestID: ids.for(path, body) }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });

  const loadExecution = async (execution: { id: string; title: string }, tasks: readonly Task[]): Promise<ExecutionContext | null> => {
    const [context, knowledge] = await Promise.allSettled([
      api<{ records?: TaskContextRecord[] }>(apiPath`/tasks/${execution.id}/context`),
      api<KnowledgeUsage>(apiPath`/tasks/${execution.id}/context/knowledge`),
    ]);
    const records = settledValue(context);
    const usage = settledValue(knowledge);
    if (!records && !usage) return null;
    const task = tasks.find((candidate) => candidate.id === execution.id);
    return {
      id: execution.id,
      title: task?.title ?? execution.title,
      records: records?.records ?? [],
      knowledge: { entries: usage?.entries ?? [], nextOffset: usage?.nextOffset ?? null },
    };
  };

  return {
    async load(item: ConversationItem, tasks: readonly Task[], owner: boolean): Promise<ContextData> {
      const workflowID = item.workflow?.id;
      const [state, reads, memories, ...runs] = await Promise.all([
        workflowID ? api<ContextState>(apiPath`/workflows/${workflowID}/context`) : Promise.resolve(null),
        workflowID ? api<SourceRead[]>(apiPath`/workflows/${workflowID}/context/reads`) : Promise.resolve([]),
        workflowID && owner ? api<LinkedMemory[]>(apiPath`/workflows/${workflowID}/context/memory`) : Promise.resolve([]),
        ...executionsToInspect(item).map((execution) => loadExecution(execution, tasks)),
      ]);
      return {
        state,
        reads: Array.isArray(reads) ? reads : [],
        memories: Array.isArray(memories) ? memories : [],
        runs: runs.filter((run): run is ExecutionContext => run !== null),
      };
    },
    readSource: (workflowID: string, source: { id: string; revision: string; offset: number }) =>
      write<SourcePage>(apiPath`/workflows/${workflowID}/history`, { action: 'read', id: source.id, revision: source.revision, offset: source.offset }),
    noteHistory: (workflowID: string, offset: number) =>
      api<{ notes: NoteHistoryEntry[] }>(`${apiPath`/workflows/${workflowID}/context/notes`}?offset=${offset}`),
    knowledgePage: (taskID: string, offset: number) => api<KnowledgeUsage>(`${apiPath`/tasks/${taskID}/context/knowledge`}?offset=${offset}`),
    saveNote: (workflowID: string, note: NoteWrite) => write(apiPath`/workflows/${workflowID}/context/notes`, note),
    withdrawNote: (workflowID: string, id: string, expectedVersion: number) =>
      write(apiPath`/workflows/${workflowID}/context/notes/withdraw`, { id, expectedVersion }),
    saveMemory: (workflowID: string, memory: MemoryWrite) => write(apiPath`/workflows/${workflowID}/context/memory`, memory),
    withdrawMemory: (workflowID: string, id: string, expectedRevision: string) =>
      write(apiPath`/workflows/${workflowID}/context/memory/withdraw`, { id, expectedRevision }),
  };
}

export type ContextRequests = ReturnType<typeof createContextRequests>;
