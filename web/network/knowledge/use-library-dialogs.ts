// The library's seven dialogs: what each holds while open, and the operations that open and
// submit them. Every change goes through the library's operation runner and ends with a reload.
import { useState } from 'react';

import type { KnowledgeDocument, KnowledgeEntry, KnowledgeRevision, ProjectRules } from '../../records/knowledge';
import { t } from '../../shell/messages';
import {
  knowledgeHistory,
  readKnowledge,
  readMemory,
  readRules,
  registerSkill,
  removeKnowledge,
  saveMemory,
  saveRules,
  shareKnowledge,
  type MemoryDraft,
} from './knowledge-requests';
import type { LibraryEntry } from './library-model';
import type { KnowledgeLibraryState } from './use-knowledge-library';

export interface AddSkillState {
  directory: string;
  projectID: string | null;
}

export interface ShareState {
  entries: KnowledgeEntry[];
  brains: string[];
  bulk: boolean;
  scopeDescription?: string;
}

export interface HistoryState {
  name: string;
  revisions: KnowledgeRevision[];
}

export type RulesState = ProjectRules & { projectID: string | null };

/** The Brains every one of the entries is already shared with. */
export function commonBrains(entries: readonly KnowledgeEntry[]): string[] {
  const [first, ...rest] = entries;
  if (!first) return [];
  return first.sharedBrains.filter((brain) => rest.every((entry) => entry.sharedBrains.includes(brain)));
}

export function newMemoryCategory(selected: string): string {
  return selected === '' || selected === 'Skills' ? '' : selected;
}

export function useLibraryDialogs(library: KnowledgeLibraryState) {
  const { runner, reload, catalog, category, bulkShareSet, listedEntries } = library;
  const { run, setNotice } = runner;
  const [addSkill, setAddSkill] = useState<AddSkillState | null>(null);
  const [editor, setEditor] = useState<MemoryDraft | null>(null);
  const [share, setShare] = useState<ShareState | null>(null);
  const [remove, setRemove] = useState<KnowledgeEntry | null>(null);
  const [reader, setReader] = useState<KnowledgeDocument | null>(null);
  const [history, setHistory] = useState<HistoryState | null>(null);
  const [rules, setRules] = useState<RulesState | null>(null);

  const catalogEntry = (id: string) => catalog.entries.find((entry) => entry.id === id);

  return {
    addSkill,
    setAddSkill,
    openAddSkill: () => setAddSkill({ directory: '', projectID: null }),
    submitAddSkill: (state: AddSkillState) =>
      run(async () => {
        await registerSkill({ directory: state.directory, projectID: state.projectID });
        await reload();
        setAddSkill(null);
        setNotice('registered');
      }),

    editor,
    setEditor,
    openNewMemory: () =>
      setEditor({ name: '', description: '', category: newMemoryCategory(category), body: '', projectID: null }),
    openEditMemory: (id: string) =>
      run(async () => {
        const memory = await readMemory(id);
        setEditor({
          id: memory.id,
          expectedRevision: memory.revision,
          name: memory.name,
          description: memory.description,
          category: memory.category,
          body: memory.body,
          projectID: memory.projectID,
        });
      }, 'editor'),
    // The texts go as typed: a memory's body may start or end with blank lines on purpose.
    submitMemory: (draft: MemoryDraft) =>
      run(async () => {
        await saveMemory(draft);
        await reload();
        setEditor(null);
        setNotice('saved');
      }),

    share,
    setShare,
    openShare: (id: string) => {
      const entry = catalogEntry(id);
      if (entry) setShare({ entries: [entry], brains: [...entry.sharedBrains], bulk: false });
    },
    openBulkShare: () => {
      const count = listedEntries.length;
      setShare({
        entries: bulkShareSet,
        brains: commonBrains(bulkShareSet),
        bulk: true,
        scopeDescription: category
          ? t('分类「{{category}}」当前筛选下显示的 {{count}} 条现有条目', { category, count })
          : t('当前筛选下显示的 {{count}} 条现有条目', { count }),
      });
    },
    confirmShare: (state: ShareState) =>
      run(async () => {
        await shareKnowledge({
          entries: state.entries.map(({ id, revision, updatedAt }) => ({ id, revision, updatedAt })),
          brains: state.brains,
        });
        await reload();
        setShare(null);
        setNotice('shared');
      }),

    remove,
    setRemove,
    openRemove: (id: string) => setRemove(catalogEntry(id) ?? null),
    confirmRemove: (entry: KnowledgeEntry) =>
      run(async () => {
        await removeKnowledge({ id: entry.id, revision: entry.revision });
        await reload();
        setRemove(null);
      }),

    reader,
    setReader,
    openReader: (entry: LibraryEntry) =>
      run(async () => {
        setReader(await readKnowledge({ brainID: entry.brainID, nodeID: entry.nodeID, id: entry.id }));
      }, 'reading'),

    history,
    setHistory,
    openHistory: (id: string, name: string) =>
      run(async () => {
        setHistory({ name, revisions: await knowledgeHistory(id) });
      }, 'history'),

    rules,
    setRules,
    openRules: (projectID: string | null) =>
      run(async () => {
        setRules({ ...(await readRules(projectID)), projectID });
      }, 'rules'),
    // Instructions take effect when later tasks start; the catalogue does not change.
    submitRules: (state: RulesState) =>
      run(async () => {
        await saveRules({ projectID: state.projectID, body: state.body, revision: state.revision });
        setRules(null);
        setNotice('rules');
      }),
  };
}

export type LibraryDialogs = ReturnType<typeof useLibraryDialogs>;
