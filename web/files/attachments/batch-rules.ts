// What a picker accepts in one batch, and what a drag carries.
import { formatFileSize } from '../../records/file-size';
import { attachmentNameError, maxAttachmentBytes, maxBatchBytes, maxBatchFiles } from '../../records/attachment-rules';
import { t } from '../../shell/messages';

export { hasDraggedFiles } from '../../shell/dragged-files';

interface Sized {
  name: string;
  size: number;
}

/** The refusal of a whole batch (count, sum, a name or a size), or "" when it may be added. */
export function attachmentBatchError(current: readonly Sized[], added: readonly Sized[]): string {
  const all = [...current, ...added];
  if (all.length > maxBatchFiles || all.reduce((sum, file) => sum + file.size, 0) > maxBatchBytes) {
    return t('每批最多 5 个文件，合计 1000 MiB。');
  }
  for (const file of added) {
    const nameError = attachmentNameError(file.name);
    if (nameError) return t(nameError);
    if (file.size > maxAttachmentBytes) {
      return t('文件 {{name}} 超过单个文件上限 {{size}}。', { name: file.name, size: formatFileSize(maxAttachmentBytes) });
    }
  }
  return '';
}

/** Whether some dragged item is a folder (only a file system entry can tell). */
export function hasDraggedFolder(items: DataTransferItemList | readonly DataTransferItem[] | null | undefined): boolean {
  if (!items) return false;
  return Array.from(items as ArrayLike<DataTransferItem>).some(
    (item) => item.kind === 'file' && typeof item.webkitGetAsEntry === 'function' && item.webkitGetAsEntry()?.isDirectory === true,
  );
}

/**
 * Whether a dropped file is a folder. Handed over through a file input, a folder is a file without
 * any entry that tells, whose bytes cannot be read: one byte is read of each (an empty file reads).
 */
async function isUnreadable(file: Blob): Promise<boolean> {
  try {
    await (file.size === 0 ? file : file.slice(0, 1)).arrayBuffer();
    return false;
  } catch {
    return true;
  }
}

export async function hasUnreadableFile(files: readonly Blob[]): Promise<boolean> {
  const unreadable = await Promise.all(files.map(isUnreadable));
  return unreadable.includes(true);
}

export function limitsText(): string {
  return t('单个文件最多 {{single}}；每批最多 {{count}} 个，合计 {{total}}。', {
    single: formatFileSize(maxAttachmentBytes),
    count: maxBatchFiles,
    total: formatFileSize(maxBatchBytes),
  });
}
