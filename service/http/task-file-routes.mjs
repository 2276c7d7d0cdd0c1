// Task files, uploads, project files and changes, and the PDF engine's assets (see
// ../files/task-file-store.mjs for the scenario key "taskFiles").
import { createReadStream, statSync } from 'node:fs';
import { dirname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { addFileActions, asOffice } from '../files/file-actions.mjs';
import { addProjectRoutes } from '../files/project-routes.mjs';
import { taskFileStore as store } from '../files/task-file-store.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const PDF_ENGINE = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'node_modules', 'pdfjs-dist');
const ASSET_FOLDERS = new Set(['cmaps', 'standard_fonts', 'wasm']);

const routeKey = ({ params }) => `${params.scope}:${params.taskID}`;

function sendAsset(context) {
  const { folder, name } = context.params;
  if (!ASSET_FOLDERS.has(folder) || name.includes('/') || name.startsWith('.')) throw new HttpError(404, texts.notFound);
  const path = normalize(join(PDF_ENGINE, folder, name));
  if (!path.startsWith(join(PDF_ENGINE, folder) + sep)) throw new HttpError(404, texts.notFound);
  let size;
  try {
    size = statSync(path).size;
  } catch {
    throw new HttpError(404, texts.notFound);
  }
  const type = name.endsWith('.wasm') ? 'application/wasm' : 'application/octet-stream';
  context.response.writeHead(200, { 'Content-Type': type, 'Content-Length': size, 'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'max-age=3600' });
  createReadStream(path).pipe(context.response);
}

export function addTaskFileRoutes(router) {
  router.add('GET', '/office-assets/{folder}/{name}', sendAsset, { plain: true });

  router.add('POST', '/task-files/uploads', ({ app, body }) => store(app).register(body));
  router.add('POST', '/task-files/uploads/{id}/chunk', ({ app, params, body }) => {
    const answer = store(app).chunk(params.id, body?.offset, body?.data);
    if (!answer) throw new HttpError(404, texts.notFound);
    return answer;
  });
  router.add('POST', '/task-files/uploads/{id}/discard', ({ app, params }) => {
    store(app).discard(params.id);
    return {};
  });
  const copy = ({ app }, file, text) => {
    const made = store(app).saveCopy(file.name, text);
    return { path: `/task-files/uploads/${made.id}`, file: made };
  };
  addFileActions(router, '/task-files/uploads/{id}', {
    resolve: ({ app, params }) => {
      const upload = store(app).readUpload(params.id);
      if (!upload || upload.received !== upload.bytes) throw new HttpError(404, texts.notFound);
      return { path: upload.path, name: upload.name, project: false };
    },
    copy,
  });

  router.add('GET', '/task-files/{scope}/{taskID}', (context) => store(context.app).report(routeKey(context)));
  router.add('POST', '/task-files/{scope}/{taskID}/fetch', (context) => {
    if (!store(context.app).fetch(routeKey(context), String(context.body?.fileID ?? ''))) throw new HttpError(404, texts.notFound);
    return { accepted: true };
  });
  router.add('POST', '/task-files/{scope}/{taskID}/results', (context) => {
    const ids = Array.isArray(context.body?.attachmentIDs) ? context.body.attachmentIDs : [];
    if (!store(context.app).publish(routeKey(context), ids)) throw new HttpError(404, texts.notFound);
    return {};
  });
  router.add('POST', '/task-files/{scope}/{taskID}/retry', (context) => {
    if (!store(context.app).retry(routeKey(context))) throw new HttpError(404, texts.notFound);
    return {};
  });
  addFileActions(router, '/task-files/{scope}/{taskID}/{fileID}', {
    resolve: (context) => {
      const file = store(context.app).file(routeKey(context), context.params.fileID);
      if (!file || file.state !== 'complete') throw new HttpError(404, texts.notFound);
      return { path: file.path, name: file.name, project: false };
    },
    copy,
  });

  addProjectRoutes(router, { asOffice, addFileActions });
}
