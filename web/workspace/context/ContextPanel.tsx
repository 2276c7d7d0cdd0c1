// The dialog "会话上下文": what a conversation's executions were given and read, with the notes the
// user confirms, corrects and withdraws.
import { useMemo, useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Task } from '../../records/task';
import { currentLanguage, t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import type { KnowledgeCaptureSource, KnowledgeKind, NodeNameOf, ProjectRecord } from '../mounts/mount-props';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { ConversationItem } from '../records/conversation-items';
import type { NoteHistoryEntry, SourcePage } from './context-records';
import { ContextReadsTab } from './ContextReadsTab';
import { ContextRunsTab } from './ContextRunsTab';
import type { MemoryDraft } from './MemoryEditor';
import { useContextPanelData } from './use-context-panel';
import { lazyView } from '../../shell/lazy-view';
import './context.css';

// Loaded the first time it is drawn, or by the page's idle prefetch after its first rows.
const ContextStateTab = lazyView(() => import('./ContextStateTab').then((module) => module.ContextStateTab));

export type ContextTab = 'state' | 'reads' | 'runs';

export interface ContextPanelProps {
  item: ConversationItem;
  tasks: readonly Task[];
  owner: boolean;
  projects?: readonly ProjectRecord[];
  nodeName: NodeNameOf;
  brains?: Bootstrap['network']['brains'];
  initialTab?: 'state' | 'reads';
  onCaptureKnowledge?: (kind: KnowledgeKind, source: KnowledgeCaptureSource) => void;
  close: () => void;
}

const TABS: readonly { id: ContextTab; label: string }[] = [
  { id: 'state', label: '目标与记忆' },
  { id: 'reads', label: '读取记录' },
  { id: 'runs', label: '执行与压缩' },
];

export function ContextPanel({ item, tasks, owner, projects = [], nodeName, brains = [], initialTab = 'state', onCaptureKnowledge, close }: ContextPanelProps) {
  const [tab, setTab] = useState<ContextTab>(initialTab);
  const [source, setSource] = useState<SourcePage | null>(null);
  const [history, setHistory] = useState<NoteHistoryEntry[] | null>(null);
  const panel = useContextPanelData(item, tasks, owner, () => setHistory(null));
  const { data, loading, error, requests, run } = panel;
  const workflowID = item.workflow?.id;
  const language = currentLanguage();
  const formats = useMemo(() => {
    const time = new Intl.DateTimeFormat(language, { dateStyle: 'short', timeStyle: 'short' });
    const number = new Intl.NumberFormat(language);
    return {
      time: (value: string) => {
        const date = new Date(value);
        return Number.isNaN(date.getTime()) ? value : time.format(date);
      },
      bytes: (value: number) => `${number.format(value)} B`,
    };
  }, [language]);

  const projectID = item.workflow?.projectID ?? item.localTask?.projectID ?? null;
  const project = projectID ? projects.find((candidate) => candidate.id === projectID) : undefined;
  const capture =
    owner && onCaptureKnowledge
      ? (kind: KnowledgeKind, extra: Partial<KnowledgeCaptureSource>) =>
          onCaptureKnowledge(kind, {
            conversationTitle: item.title,
            conversationID: workflowID ?? item.localTask?.id ?? '',
            projectID,
            projectName: typeof project?.name === 'string' ? project.name : '',
            originLabel: '',
            excerpt: '',
            ...extra,
          })
      : undefined;

  const version = data?.state?.version ?? 0;
  const categoryRules = useWorkspaceMounts().knowledgeCategories;
  const workflowProject = item.workflow?.projectID ? projects.find((candidate) => candidate.id === item.workflow?.projectID) : undefined;
  const memory =
    owner && categoryRules
      ? {
          rules: categoryRules,
          projectName: workflowProject ? (typeof workflowProject.name === 'string' ? workflowProject.name : '') : null,
          save: (draft: MemoryDraft) =>
            workflowID
              ? run(() =>
                  requests.saveMemory(workflowID, {
                    expectedVersion: version,
                    noteID: draft.noteID,
                    name: draft.name,
                    description: draft.description,
                    category: draft.category,
                    ...(draft.memory ? { id: draft.memory.id, expectedRevision: draft.memory.revision } : {}),
                  }),
                )
              : Promise.resolve(false),
        }
      : undefined;
  return (
    <Modal title={t('会话上下文')} subtitle={item.title} close={close} className="context-panel">
      <div className="context-toolbar">
        <div className="context-tabs" role="group" aria-label={t('会话上下文')}>
          {TABS.map((entry) => (
            <button key={entry.id} type="button" aria-pressed={tab === entry.id} onClick={() => setTab(entry.id)}>
              {t(entry.label)}
            </button>
          ))}
        </div>
        <button className="button compact" type="button" disabled={loading} onClick={() => void run(async () => undefined)}>
          {t('刷新')}
        </button>
      </div>
      {loading ? (
        <p role="status" className="context-loading" aria-busy="true">
          {t('正在加载…')}
        </p>
      ) : null}
      {error ? (
        <p role="alert" className="context-error">
          {error}
        </p>
      ) : null}
      {data ? (
        <div className="context-content">
          {tab === 'state' ? (
            <ContextStateTab
              state={data.state}
              memories={data.memories}
              fallbackGoal={item.description}
              disabled={loading}
              capture={capture}
              {...(memory ? { memory } : {})}
              saveNote={(note) =>
                workflowID
                  ? run(() =>
                      requests.saveNote(workflowID, {
                        expectedVersion: version,
                        kind: note.kind,
                        text: note.text,
                        source: note.source,
                        ...(note.supersedes ? { supersedes: note.supersedes } : {}),
                      }),
                    )
                  : Promise.resolve(false)
              }
              withdrawNote={(note) => workflowID && void run(() => requests.withdrawNote(workflowID, note.id, version))}
              withdrawMemory={(memory) => workflowID && void run(() => requests.withdrawMemory(workflowID, memory.id, memory.revision))}
              source={source}
              readSource={(target, offset) =>
                workflowID &&
                void run(async () => {
                  const page = await requests.readSource(workflowID, { id: target.id, revision: target.revision, offset });
                  setSource((shown) =>
                    offset > 0 && shown && shown.id === page.id && shown.revision === page.revision
                      ? { ...page, content: shown.content + page.content }
                      : page,
                  );
                }, false)
              }
              closeSource={() => setSource(null)}
              history={history}
              loadHistory={(offset) =>
                workflowID &&
                void run(async () => {
                  const page = await requests.noteHistory(workflowID, offset);
                  setHistory((shown) => (offset > 0 && shown ? [...shown, ...page.notes] : page.notes));
                }, false)
              }
              formatTime={formats.time}
            />
          ) : null}
          {tab === 'reads' ? (
            <ContextReadsTab
              reads={data.reads}
              runs={data.runs}
              nodeName={nodeName}
              brains={brains}
              disabled={loading}
              formatTime={formats.time}
              formatBytes={formats.bytes}
              loadMore={(execution) =>
                void run(async () => {
                  const page = await requests.knowledgePage(execution.id, execution.knowledge.nextOffset ?? 0);
                  panel.update((current) => ({
                    ...current,
                    runs: current.runs.map((entry) =>
                      entry.id === execution.id
                        ? { ...entry, knowledge: { entries: [...entry.knowledge.entries, ...page.entries], nextOffset: page.nextOffset } }
                        : entry,
                    ),
                  }));
                }, false)
              }
            />
          ) : null}
          {tab === 'runs' ? <ContextRunsTab runs={data.runs} formatTime={formats.time} /> : null}
        </div>
      ) : null}
    </Modal>
  );
}
