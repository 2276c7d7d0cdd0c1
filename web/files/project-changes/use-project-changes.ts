// The changes of one project and the diff of the selected file, each request aborted when the view
// asks anew or goes away. Each is loading from the render that asks it until its answer arrives.
import { t } from '../../shell/messages';
import { useLatestAnswer } from '../../shell/use-latest-answer';
import type { DiffArea, ProjectChanges, ProjectDiff } from './change-rules';
import { readChanges, readDiff } from './project-requests';

export function useProjectChanges(projectID: string, reload: number, limit: number) {
  // Another project's changes never show while this one's are read.
  const answer = useLatestAnswer<ProjectChanges>(JSON.stringify([projectID, reload, limit]), (signal) => readChanges(projectID, limit, signal), projectID);
  return { changes: answer.value, loading: !answer.answered, error: answer.failed ? t('读取项目改动失败，请重试。') : '' };
}

export function useProjectDiff(projectID: string, path: string | null, area: DiffArea, ready: boolean, reload: number, limit: number) {
  const question = path !== null && ready ? JSON.stringify([projectID, path, area, reload, limit]) : null;
  const answer = useLatestAnswer<ProjectDiff>(question, (signal) => readDiff(projectID, path!, area, limit, signal), JSON.stringify([projectID, path, area]));
  // A diff belongs to the file and scope it was read for: none shows while another is read.
  const diff = question !== null && answer.answered && !answer.failed ? answer.value : null;
  return { diff, loading: !answer.answered, error: answer.failed ? t('读取差异失败，请刷新后重试。') : '' };
}
