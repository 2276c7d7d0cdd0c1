// One attachment's way to the service: checked, hashed, registered under its id, then sent in
// acknowledged chunks. A retry registers the same id again and continues from the service's count.
import {
  attachmentMime,
  attachmentNameError,
  maxAttachmentBytes,
  uploadChunkBytes,
} from '../../records/attachment-rules';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import type { AttachmentDescriptor, AttachmentEntry } from '../../workspace/drafts/draft-model';

export type { AttachmentDescriptor };

export type AttachmentState = 'preparing' | 'uploading' | 'complete' | 'failed';

/** A picker entry; one restored from a draft carries the file's name, size and type, not its bytes. */
export interface AttachmentItem extends AttachmentEntry {
  file: Blob & { name: string; size: number; type: string } | { name: string; size: number; type: string };
  state: AttachmentState | (string & {});
  receivedBytes?: number;
  error?: string;
  descriptor?: AttachmentDescriptor;
}

interface UploadState {
  state: 'receiving' | 'complete' | 'failed' | (string & {});
  receivedBytes: number;
  error?: string;
}

export type UploadRequest = typeof apiRequest;

const REQUEST_LIMIT_MILLISECONDS = 15_000;

export const uploadPath = (id: string) => apiPath('/task-files/uploads', id);

function hex(buffer: ArrayBuffer): string {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function base64Of(bytes: Uint8Array): string {
  let binary = '';
  for (let index = 0; index < bytes.length; index += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
  }
  return btoa(binary);
}

function hasBytes(file: AttachmentItem['file']): file is Blob & { name: string; size: number; type: string } {
  return typeof Blob !== 'undefined' && file instanceof Blob;
}

/**
 * The service's count is believed only when it can be true: a whole number within the file, and
 * "complete" only at the full size. A short or negative count would otherwise pass a partial file as
 * uploaded, or make the next chunk read from the file's end.
 */
function confirmedCount(answer: UploadState, size: number): number {
  const count = answer.receivedBytes;
  const plausible = Number.isSafeInteger(count) && count >= 0 && count <= size;
  const known = answer.state === 'receiving' || (answer.state === 'complete' && count === size);
  if (!plausible || !known) throw new Error(t('上传进度未确认，请重试原文件。'));
  return count;
}

export async function uploadAttachment(
  item: AttachmentItem,
  update: (change: Partial<AttachmentItem>) => void,
  request: UploadRequest = apiRequest,
): Promise<void> {
  const { file } = item;
  if (!hasBytes(file)) throw new Error(t('请移除此附件后重新选择原文件。'));
  const nameError = attachmentNameError(file.name);
  if (nameError) throw new Error(t(nameError));
  if (file.size > maxAttachmentBytes) throw new Error(t('单个文件最多 200 MiB。'));

  const bytes = new Uint8Array(await file.arrayBuffer());
  const sha256 = hex(await crypto.subtle.digest('SHA-256', bytes));
  const descriptor: AttachmentDescriptor = { id: item.id, name: file.name, bytes: bytes.length, sha256, mime: attachmentMime(file.name) };
  update({ descriptor, state: 'uploading', error: undefined });

  let answer = await request<UploadState>('/task-files/uploads', descriptor, { timeoutMilliseconds: REQUEST_LIMIT_MILLISECONDS });
  if (answer.state === 'failed') throw new Error(answer.error || t('文件校验失败，请移除此项后重新选择。'));
  let received = confirmedCount(answer, bytes.length);
  update({ receivedBytes: received });
  while (answer.state !== 'complete') {
    const chunk = bytes.subarray(received, received + uploadChunkBytes);
    if (chunk.length === 0) throw new Error(t('服务器返回的文件进度无效。'));
    answer = await request<UploadState>(
      apiPath('/task-files/uploads', item.id, 'chunk'),
      { offset: received, data: base64Of(chunk) },
      { timeoutMilliseconds: REQUEST_LIMIT_MILLISECONDS },
    );
    if (answer.receivedBytes !== received + chunk.length) throw new Error(t('上传进度未确认，请重试原文件。'));
    received = confirmedCount(answer, bytes.length);
    update({ receivedBytes: received });
  }
  update({ state: 'complete', receivedBytes: bytes.length, error: undefined, descriptor });
}
