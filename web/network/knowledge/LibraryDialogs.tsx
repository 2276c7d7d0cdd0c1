import type { KnowledgeBrain, ProjectSummary } from '../../records/knowledge';
import { AddSkillDialog } from './dialogs/AddSkillDialog';
import { HistoryDialog } from './dialogs/HistoryDialog';
import { InstructionsDialog } from './dialogs/InstructionsDialog';
import { MemoryEditorDialog } from './dialogs/MemoryEditorDialog';
import { ReaderDialog } from './dialogs/ReaderDialog';
import { RemoveDialog } from './dialogs/RemoveDialog';
import { ShareDialog } from './dialogs/ShareDialog';
import type { LibraryDialogs as Dialogs } from './use-library-dialogs';
import type { OperationRunner } from './use-operation-runner';

export interface LibraryDialogsProps {
  dialogs: Dialogs;
  runner: OperationRunner;
  projects: readonly ProjectSummary[];
  brains: readonly KnowledgeBrain[];
}

export function LibraryDialogs({ dialogs: d, runner, projects, brains }: LibraryDialogsProps) {
  return (
    <>
      {d.addSkill && (
        <AddSkillDialog
          state={d.addSkill}
          change={d.setAddSkill}
          submit={(state) => void d.submitAddSkill(state)}
          close={() => d.setAddSkill(null)}
          runner={runner}
          projects={projects}
        />
      )}
      {d.editor && (
        <MemoryEditorDialog
          draft={d.editor}
          change={d.setEditor}
          submit={(draft) => void d.submitMemory(draft)}
          openHistory={(id, name) => void d.openHistory(id, name)}
          close={() => d.setEditor(null)}
          runner={runner}
          projects={projects}
        />
      )}
      {d.share && (
        <ShareDialog
          state={d.share}
          brains={brains}
          change={d.setShare}
          submit={(state) => void d.confirmShare(state)}
          close={() => d.setShare(null)}
          runner={runner}
        />
      )}
      {d.remove && (
        <RemoveDialog entry={d.remove} confirm={(entry) => void d.confirmRemove(entry)} close={() => d.setRemove(null)} runner={runner} />
      )}
      {d.rules && (
        <InstructionsDialog
          state={d.rules}
          change={d.setRules}
          submit={(state) => void d.submitRules(state)}
          close={() => d.setRules(null)}
          runner={runner}
        />
      )}
      {d.reader && <ReaderDialog document={d.reader} close={() => d.setReader(null)} returnFocus={runner.returnFocus('reading')} />}
      {d.history && (
        <HistoryDialog state={d.history} close={() => d.setHistory(null)} returnFocus={runner.returnFocus('history')} />
      )}
    </>
  );
}
