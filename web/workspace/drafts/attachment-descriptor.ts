// The check of an uploaded attachment's descriptor; a draft keeps an attachment "complete" across a
// reload only when its descriptor is still one the service could have issued.
import type { AttachmentDescriptor } from './draft-model';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const SHA256 = /^[0-9a-f]{64}$/;
const MAX_BYTES = 209_715_200;
const DESCRIPTOR_KEYS = ['bytes', 'id', 'mime', 'name', 'sha256'];

function isAllowedFileName(name: unknown): name is string {
  return (
    typeof name === 'string' &&
    name.trim() !== '' &&
    name.length <= 255 &&
    name !== '.' &&
    name !== '..' &&
    // eslint-disable-next-line no-control-regex
    !/[\u0000-\u001f\u007f/\\]/.test(name)
  );
}

export function isAttachmentDescriptor(value: unknown): value is AttachmentDescriptor {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  const record = value as Record<string, unknown>;
  if (Object.keys(record).sort().join() !== DESCRIPTOR_KEYS.join()) return false;
  return (
    typeof record.id === 'string' &&
    UUID.test(record.id) &&
    isAllowedFileName(record.name) &&
    Number.isSafeInteger(record.bytes) &&
    (record.bytes as number) >= 0 &&
    (record.bytes as number) <= MAX_BYTES &&
    typeof record.sha256 === 'string' &&
    SHA256.test(record.sha256) &&
    typeof record.mime === 'string'
  );
}

export function attachmentsReady(entries: readonly { state: string; removing?: boolean }[] = []): boolean {
  return entries.every((entry) => entry.state === 'complete' && !entry.removing);
}
