// The requests of one task file: its location, an export to a chosen path, and its bytes.
import type { TransferRoute } from '../../records/task-files';
import { apiRequest } from '../../shell/api';
import { chooseTaskFileDestination, isDesktop, openTaskFile, revealTaskFile } from '../../shell/bridge';
import { t } from '../../shell/messages';
import { downloadFile } from '../download';
import { taskFileRoutePath } from '../task-file-transfers';
import type { TaskFileAction } from './TaskFileRow';

export interface FileLocation {
  path: string;
}

/** The service path of one of a route's files; also the preview's path. */
export const taskFilePath = (route: TransferRoute, fileID: string) => taskFileRoutePath(route, fileID);

/** A rejected native text as it is, an error's message, or the fallback. */
export function actionFailure(error: unknown, fallback: string): string {
  if (typeof error === 'string' && error) return error;
  if (error instanceof Error && error.message) return error.message;
  return t(fallback);
}

export type ActionOutcome = { notice?: string; saved?: string } | null;

export async function runFileAction(route: TransferRoute, fileID: string, name: string, kind: TaskFileAction): Promise<ActionOutcome> {
  const path = taskFilePath(route, fileID);
  if (kind === 'save') {
    if (!isDesktop) {
      downloadFile(`/api${path}/content`, name);
      return null;
    }
    const destination = await chooseTaskFileDestination(name);
    if (!destination) return null;
    const written = await apiRequest<FileLocation>(`${path}/export`, { destination });
    return { saved: t('已保存至 {{value1}}', { value1: written.path }) };
  }
  const { path: local } = await apiRequest<FileLocation>(`${path}/location`, {});
  if (kind === 'open') await openTaskFile(local);
  else if (kind === 'reveal') await revealTaskFile(local);
  else {
    try {
      await navigator.clipboard.writeText(local);
    } catch {
      throw new Error(t('复制失败，请重试。'));
    }
    return { notice: t('已复制到剪贴板') };
  }
  return null;
}
