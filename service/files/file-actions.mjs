// What every previewable file answers, whichever family it belongs to: its document parts, its
// text, saves and copies, exports, its location, and its bytes. Bytes go out as attachments;
// only "preview" is inline, and only for images, audio, video and PDF.
import { constants, copyFileSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { isAbsolute } from 'node:path';

import { HttpError } from '../http/respond.mjs';
import { texts } from '../http/texts.mjs';
import { documentKind, extensionOf, isEditable, MAX_PREVIEW_BYTES, OfficeError, renderDocument } from './document-render.mjs';
import { sha256Of } from './task-file-store.mjs';

const INLINE_TYPES = {
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp',
  mp3: 'audio/mpeg', wav: 'audio/wav', ogg: 'audio/ogg', m4a: 'audio/mp4', flac: 'audio/flac',
  mp4: 'video/mp4', webm: 'video/webm', mov: 'video/quicktime',
  pdf: 'application/pdf',
};

const STATUS = { office_changed: 409, office_destination_exists: 409, office_path: 400, office_project_missing: 404, office_owner_only: 403, office_too_large: 413, office_unsupported: 415, office_edit_unavailable: 409, office_page: 400, office_sheet: 400 };

/** Office failures answer their code; everything else passes on. */
export async function asOffice(work) {
  try {
    return await work();
  } catch (failure) {
    if (failure instanceof OfficeError) throw new HttpError(STATUS[failure.code] ?? 422, failure.code);
    throw failure;
  }
}

function bytesOf(file) {
  const size = statSync(file.path).size;
  if (size > MAX_PREVIEW_BYTES * 8) throw new OfficeError('office_too_large');
  return readFileSync(file.path);
}

function contentDisposition(kind, name) {
  const ascii = name.replace(/[^\x20-\x7e]|["\\]/g, '_');
  return `${kind}; filename="${ascii}"; filename*=UTF-8''${encodeURIComponent(name)}`;
}

function sendBytes(response, file, inline) {
  const bytes = readFileSync(file.path);
  const type = inline ? INLINE_TYPES[extensionOf(file.name)] : 'application/octet-stream';
  response.writeHead(200, {
    'Content-Type': type,
    'Content-Length': bytes.length,
    'Content-Disposition': contentDisposition(inline ? 'inline' : 'attachment', file.name),
    'X-Content-Type-Options': 'nosniff',
    'Cache-Control': 'no-store',
    'Content-Security-Policy': "default-src 'none'; sandbox",
  });
  response.end(bytes);
}

// Creating the file exclusively (O_CREAT | O_EXCL) also refuses a link, dangling or not.
function exportExclusively(source, destination) {
  try {
    copyFileSync(source, destination, constants.COPYFILE_EXCL);
  } catch (failure) {
    if (failure?.code === 'EEXIST') throw new OfficeError('office_destination_exists');
    if (failure?.code === 'ENOENT' || failure?.code === 'ENOTDIR') throw new OfficeError('office_path');
    throw failure;
  }
}

/**
 * Adds the actions below `prefix` (a pattern with parameters). `resolve(context)` answers
 * { path, name, project: boolean } or throws; `copy(context, file, text)` makes a task file's copy.
 */
export function addFileActions(router, prefix, { resolve, copy }) {
  const file = (context) => asOffice(() => resolve(context));
  router.add('GET', `${prefix}/document`, (context) =>
    asOffice(async () => {
      const found = await resolve(context);
      const number = (name) => Math.max(0, Math.floor(Number(context.url.searchParams.get(name) ?? 0)) || 0);
      return renderDocument(found.name, bytesOf(found), { page: number('page') || 1, sheet: number('sheet'), offset: number('offset') });
    }),
  );
  router.add('GET', `${prefix}/text`, (context) =>
    asOffice(async () => {
      const found = await resolve(context);
      const bytes = bytesOf(found);
      if (!isEditable(found.name, bytes)) throw new OfficeError('office_edit_unavailable');
      return { text: bytes.toString('utf8'), revision: sha256Of(bytes) };
    }),
  );
  router.add('POST', `${prefix}/save`, (context) =>
    asOffice(async () => {
      const found = await resolve(context);
      if (!found.project) throw new OfficeError('office_edit_unavailable');
      const bytes = bytesOf(found);
      if (!isEditable(found.name, bytes)) throw new OfficeError('office_edit_unavailable');
      if (sha256Of(bytes) !== context.body?.expectedRevision) throw new OfficeError('office_changed');
      const text = String(context.body?.text ?? '');
      writeFileSync(found.path, text);
      return { revision: sha256Of(Buffer.from(text, 'utf8')) };
    }),
  );
  router.add('POST', `${prefix}/copy`, (context) =>
    asOffice(async () => {
      const found = await resolve(context);
      if (found.project) throw new OfficeError('office_edit_unavailable');
      if (sha256Of(bytesOf(found)) !== context.body?.expectedRevision) throw new OfficeError('office_changed');
      return copy(context, found, String(context.body?.text ?? ''));
    }),
  );
  // The destination comes from the desktop's save picker, so only the desktop's own session may
  // write to a local path; the copy is created there and never replaces or follows what exists.
  router.add('POST', `${prefix}/export`, (context) =>
    asOffice(async () => {
      if (context.session?.desktop !== true) throw new HttpError(403, texts.desktopOnly);
      const found = await resolve(context);
      const destination = context.body?.destination;
      if (typeof destination !== 'string' || !isAbsolute(destination)) throw new OfficeError('office_path');
      exportExclusively(found.path, destination);
      return { path: destination };
    }),
  );
  router.add('POST', `${prefix}/location`, async (context) => ({ path: (await file(context)).path }));
  router.add('GET', `${prefix}/content`, async (context) => sendBytes(context.response, await file(context), false), { plain: true });
  router.add('GET', `${prefix}/preview`, async (context) => {
    const found = await file(context);
    if (!INLINE_TYPES[extensionOf(found.name)]) throw new HttpError(415, 'office_unsupported');
    sendBytes(context.response, found, true);
  }, { plain: true });
}

export { documentKind };
