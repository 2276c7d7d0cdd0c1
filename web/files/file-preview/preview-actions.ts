// The dialog's requests on a file's current service path.
import { apiRequest, DEFAULT_READ_TIMEOUT_MS, TIMEOUT_TEXT } from '../../shell/api';
import { chooseTaskFileDestination, isDesktop, openTaskFile, openTaskFileWith, revealTaskFile } from '../../shell/bridge';
import { t } from '../../shell/messages';
import { withTimeLimit } from '../../shell/time-limit';
import { downloadFile } from '../download';
import { localFileActivity } from '../local-file-activity';
import type { FileText } from './document-page';
import { copyName, isProjectFilePath } from './preview-rules';

export interface FileLocation {
  path: string;
}

export interface PreviewCopy {
  path: string;
  file: { name?: string; sha256?: string; [field: string]: unknown };
}

/**
 * Locating a file and handing it to the desktop do no lasting work, and the dialog cannot close
 * while an action runs: each waits at most this long. Exports and saves keep no limit (a large
 * copy may take long).
 */
export const HAND_OFF_LIMIT_MS = DEFAULT_READ_TIMEOUT_MS;

const fileLocation = (path: string, limit = HAND_OFF_LIMIT_MS) =>
  apiRequest<FileLocation>(`${path}/location`, {}, { timeoutMilliseconds: limit });

export async function openFile(path: string, how: string, limit = HAND_OFF_LIMIT_MS): Promise<'copied' | 'done'> {
  const { path: local } = await fileLocation(path, limit);
  const handOff = (call: Promise<unknown>) => withTimeLimit(call, limit, t(TIMEOUT_TEXT));
  if (how === 'default') await handOff(openTaskFile(local));
  else if (how === 'folder') await handOff(revealTaskFile(local));
  else if (how === 'copy') {
    await navigator.clipboard.writeText(local);
    return 'copied';
  } else await handOff(openTaskFileWith(local, how));
  return 'done';
}

/** Resolves false when the user cancelled the desktop save picker. */
export async function saveFileAs(path: string, name: string): Promise<boolean> {
  if (!isDesktop) {
    downloadFile(`/api${path}/content`, name);
    return true;
  }
  const destination = await chooseTaskFileDestination(name);
  if (!destination) return false;
  await localFileActivity.run('file-save', name, () => apiRequest(`${path}/export`, { destination }));
  return true;
}

export function readFileText(path: string, name: string): Promise<FileText> {
  const read = () => apiRequest<FileText>(`${path}/text`);
  return isProjectFilePath(path) ? localFileActivity.run('file-read', name, read) : read();
}

export type SavedText = { kind: 'project'; revision: string } | { kind: 'copy'; copy: PreviewCopy } | { kind: 'cancelled' };

export async function saveText(path: string, name: string, text: string, revision: string): Promise<SavedText> {
  if (isProjectFilePath(path)) {
    const answer = await localFileActivity.run('file-save', name, () =>
      apiRequest<{ revision: string }>(`${path}/save`, { text, expectedRevision: revision }),
    );
    return { kind: 'project', revision: answer.revision };
  }
  const copy = copyName(name);
  let destination: string | null = null;
  if (isDesktop) {
    destination = await chooseTaskFileDestination(copy);
    if (!destination) return { kind: 'cancelled' };
  }
  const made = await localFileActivity.run('file-save', copy, async () => {
    const answer = await apiRequest<PreviewCopy>(`${path}/copy`, { text, expectedRevision: revision });
    if (destination) await apiRequest(`${answer.path}/export`, { destination });
    return answer;
  });
  if (!isDesktop) downloadFile(`/api${made.path}/content`, copy);
  return { kind: 'copy', copy: made };
}
