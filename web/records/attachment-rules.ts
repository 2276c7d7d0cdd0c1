// The rules an attachment meets before it travels: the page checks them when a file is chosen and
// again when a drafted attachment is restored, the service checks the same at registration.
import type { AttachmentDescriptor } from './attachment';

export const maxAttachmentBytes = 209_715_200;
export const maxBatchBytes = 1_048_576_000;
export const maxBatchFiles = 5;
export const uploadChunkBytes = 32_768;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const SHA256 = /^[0-9a-f]{64}$/;
const DESCRIPTOR_KEYS = ['id', 'name', 'bytes', 'sha256', 'mime'];

const mimes: Readonly<Record<string, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
};

export function attachmentMime(name: string): string {
  const extension = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
  return Object.prototype.hasOwnProperty.call(mimes, extension) ? (mimes[extension] as string) : 'application/octet-stream';
}

// eslint-disable-next-line no-control-regex
const UNSAFE_CHARACTERS = /[<>:/\\|?*"\u0000-\u001f\u007f\u202a-\u202e\u2066-\u2069]/;
const RESERVED = /^(con|prn|aux|nul|com[1-9¹²³]|lpt[1-9¹²³])(\..*)?$/i;
const CREDENTIAL_WORD = /(^|[._-])(auth|credentials?|secrets?|tokens?)($|[._-])/i;
const CREDENTIAL_EXTENSION = /\.(pem|key|p12|pfx|kdbx)$/i;
const IDENTITY_FILE = /^(id_rsa|id_ed25519|id_ecdsa|node-identity|trusted-nodes)(\..*)?$/i;

/** Why a file of this name may not travel as an attachment, or undefined when it may. */
export function attachmentNameError(name: unknown): string | undefined {
  if (
    typeof name !== 'string' ||
    name === '' ||
    name.length > 180 ||
    name !== name.trim() ||
    UNSAFE_CHARACTERS.test(name) ||
    /[. ]$/.test(name) ||
    name === '.' ||
    name === '..'
  ) {
    return '文件名包含不支持的路径或控制字符。';
  }
  if (RESERVED.test(name)) return '文件名是 Windows 保留名称。';
  const lower = name.toLowerCase();
  if (lower === '.env' || lower.startsWith('.env.') || CREDENTIAL_WORD.test(name) || CREDENTIAL_EXTENSION.test(name) || IDENTITY_FILE.test(name)) {
    return '此类凭据或身份文件不能作为任务附件传送。';
  }
  return undefined;
}

export function isAttachmentDescriptor(value: unknown): value is AttachmentDescriptor & { name: string; bytes: number; sha256: string; mime: string } {
  if (value === null || typeof value !== 'object' || Array.isArray(value) || Object.getPrototypeOf(value) !== Object.prototype) return false;
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record);
  if (keys.length !== DESCRIPTOR_KEYS.length || !DESCRIPTOR_KEYS.every((key) => keys.includes(key))) return false;
  return (
    attachmentNameError(record.name) === undefined &&
    typeof record.id === 'string' &&
    UUID.test(record.id) &&
    Number.isSafeInteger(record.bytes) &&
    (record.bytes as number) >= 0 &&
    (record.bytes as number) <= maxAttachmentBytes &&
    typeof record.sha256 === 'string' &&
    SHA256.test(record.sha256) &&
    record.mime === attachmentMime(record.name as string)
  );
}

/** Every entry uploaded and none being removed; an empty list is ready. */
export function attachmentsReady(entries: readonly { state: string; removing?: boolean }[] = []): boolean {
  return entries.every((entry) => entry.state === 'complete' && !entry.removing);
}
