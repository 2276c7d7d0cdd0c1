// The stand-in's task files: uploads kept in the data directory (their digest checked at
// completion), and per task route its input and result files. A "remote" result arrives a few
// polls after it was fetched.
//
// Scenario key "taskFiles":
//   "routes": { "<scope>:<taskID>": { canSave?, canPublish?, canRetry?,
//               inputs?: [file], results?: [file] } } where a file is
//               { id, name, state?, text?, base64?, fixture?, sourceNodeID?, sourcePath?, deliveries? }
//               (fixture: a path to copy the bytes from);
//   "remotePolls": how many reads of a route a fetched "remote" file stays "receiving" (default 2);
//   "earlyComplete": answer the Nth chunk (from 1) "complete" at the count it really holds, once;
//   "wrongCount": answer the Nth chunk with a count one byte short, once;
//   "negativeCount": answer registrations with a count of -1;
//   "emptyReceiving": answer the registration of an empty file "receiving".
//
// Each route's list is kept in "route.json" in its folder, so the files a run left stay listed
// after the service starts again.
import { createHash, randomUUID } from 'node:crypto';
import { appendFileSync, copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { isAbsolute, join, relative, sep } from 'node:path';

import { texts } from '../http/texts.mjs';
import { readJsonRecordOrSetAside, writeJsonAtomically } from '../store/json-file.mjs';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const MAX_BYTES = 209_715_200;
const ROUTE_FILE = 'route.json';

export const sha256Of = (bytes) => createHash('sha256').update(bytes).digest('hex');

// A name is shown to people on other devices and written to their folders: it holds no path
// characters, and no control or bidirectional characters that would draw it as another name.
const UNSAFE_NAME = /[<>:"/\\|?*\u0000-\u001f\u007f\u202a-\u202e\u2066-\u2069]/;
const NAME_REFUSED = '文件名包含不支持的路径或控制字符。';

export function uploadNameError(name) {
  const refused = typeof name !== 'string' || name === '' || name.length > 180 || name.trim() !== name
    || UNSAFE_NAME.test(name) || name.endsWith('.');
  return refused ? NAME_REFUSED : null;
}

function copyNameOf(name) {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? name : `${name.slice(0, dot)}-copy${name.slice(dot)}`;
}

function mimeOf(name) {
  const extension = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
  const known = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', webp: 'image/webp', gif: 'image/gif', md: 'text/markdown', csv: 'text/csv', txt: 'text/plain' };
  return known[extension] ?? 'application/octet-stream';
}

/** The one store of an app, made on first use. */
export function taskFileStore(app) {
  app.taskFiles ??= new TaskFileStore(app.dataDir, app.scenario?.taskFiles ?? {});
  return app.taskFiles;
}

export class TaskFileStore {
  constructor(dataDir, scenario = {}) {
    this.root = join(dataDir, 'task-files');
    this.uploadRoot = join(this.root, 'uploads');
    mkdirSync(this.uploadRoot, { recursive: true });
    this.scenario = scenario;
    this.chunks = 0;
    this.routes = new Map();
    this.loadRoutes();
    for (const [key, route] of Object.entries(scenario.routes ?? {})) this.seedRoute(key, route);
  }

  seedRoute(key, route) {
    const folder = this.routeFolder(key);
    const files = (list) => (list ?? []).map((file) => this.writeRouteFile(folder, file));
    this.routes.set(key, { canSave: route.canSave ?? true, canPublish: route.canPublish ?? false, canRetry: route.canRetry ?? true, inputs: files(route.inputs), results: files(route.results) });
    this.saveRoute(key);
  }

  // The routes kept by earlier runs; a damaged list is set aside and its route starts empty.
  loadRoutes() {
    const folders = join(this.root, 'routes');
    if (!existsSync(folders)) return;
    for (const name of readdirSync(folders)) {
      const { record } = readJsonRecordOrSetAside(join(folders, name, ROUTE_FILE));
      if (typeof record?.key !== 'string' || !Array.isArray(record.inputs) || !Array.isArray(record.results)) continue;
      // Every file of a route lies inside the task-file folder; an entry naming another place is dropped.
      const located = (list) => list.flatMap((file) => {
        const path = typeof file?.path === 'string' && !isAbsolute(file.path) ? join(this.root, file.path) : '';
        return path.startsWith(this.root + sep) ? [{ ...file, path }] : [];
      });
      this.routes.set(record.key, { canSave: record.canSave !== false, canPublish: record.canPublish === true, canRetry: record.canRetry !== false, inputs: located(record.inputs), results: located(record.results) });
    }
  }

  saveRoute(key) {
    const route = this.routes.get(key);
    if (!route) return;
    const kept = (file) => ({ ...file, path: relative(this.root, file.path) });
    writeJsonAtomically(join(this.routeFolder(key), ROUTE_FILE), { key, ...route, inputs: route.inputs.map(kept), results: route.results.map(kept) });
  }

  routeOf(key) {
    if (!this.routes.has(key)) this.routes.set(key, { canSave: true, canPublish: false, canRetry: true, inputs: [], results: [] });
    return this.routes.get(key);
  }

  routeFolder(key) {
    const folder = join(this.root, 'routes', Buffer.from(key).toString('hex'));
    mkdirSync(folder, { recursive: true });
    return folder;
  }

  writeRouteFile(folder, file) {
    const path = join(folder, Buffer.from(String(file.id)).toString('hex'));
    if (file.fixture) copyFileSync(file.fixture, path);
    else writeFileSync(path, file.base64 ? Buffer.from(file.base64, 'base64') : String(file.text ?? ''));
    const bytes = statSync(path).size;
    return { id: String(file.id), name: String(file.name), bytes, state: file.state ?? 'complete', path, receivedBytes: file.state === 'complete' || !file.state ? bytes : 0, ...(file.sourceNodeID ? { sourceNodeID: file.sourceNodeID } : {}), ...(file.sourcePath ? { sourcePath: file.sourcePath } : {}), deliveries: file.deliveries ?? [] };
  }

  /**
   * Adds a result file to a route (made on first use), as a task that ran here or on a peer left
   * it; answers the descriptor the task's records carry.
   */
  addResult(key, file) {
    const route = this.routeOf(key);
    const stored = this.writeRouteFile(this.routeFolder(key), file);
    route.results = [...route.results.filter((entry) => entry.id !== stored.id), stored];
    this.saveRoute(key);
    return { id: stored.id, name: stored.name, bytes: stored.bytes, mime: mimeOf(stored.name), sha256: sha256Of(readFileSync(stored.path)) };
  }

  /** Lists attached uploads as the inputs of a route: the files an execution was given. */
  addInputs(key, descriptors) {
    if (descriptors.length === 0) return;
    const route = this.routeOf(key);
    for (const descriptor of descriptors) {
      const upload = this.readUpload(descriptor.id);
      if (!upload || route.inputs.some((entry) => entry.id === upload.id)) continue;
      route.inputs.push({ id: upload.id, name: upload.name, bytes: upload.bytes, state: 'complete', receivedBytes: upload.bytes, path: upload.path, deliveries: [] });
    }
    this.saveRoute(key);
  }

  /**
   * The descriptors of attached uploads, in the order given; null when one is unknown or not yet
   * complete, since a message must not go out without a file its sender attached.
   */
  attachments(ids) {
    const descriptors = [];
    for (const id of ids) {
      const upload = this.readUpload(String(id));
      if (!upload || upload.received !== upload.bytes) return null;
      if (descriptors.some((known) => known.id === upload.id)) continue;
      descriptors.push({ id: upload.id, name: upload.name, bytes: upload.bytes, sha256: upload.sha256, mime: upload.mime });
    }
    return descriptors;
  }

  // Uploads.

  uploadFolder(id) {
    return join(this.uploadRoot, id.toLowerCase());
  }

  readUpload(id) {
    if (!UUID.test(id)) return null;
    const folder = this.uploadFolder(id);
    if (!existsSync(join(folder, 'meta.json'))) return null;
    const meta = JSON.parse(readFileSync(join(folder, 'meta.json'), 'utf8'));
    return { ...meta, path: join(folder, 'data'), received: statSync(join(folder, 'data')).size };
  }

  register(descriptor) {
    if (!descriptor || !UUID.test(descriptor.id) || typeof descriptor.name !== 'string' || !Number.isSafeInteger(descriptor.bytes) || descriptor.bytes < 0 || descriptor.bytes > MAX_BYTES || !/^[0-9a-f]{64}$/.test(descriptor.sha256)) {
      return { state: 'failed', receivedBytes: 0, error: texts.uploadDescriptorInvalid };
    }
    const nameError = uploadNameError(descriptor.name);
    if (nameError) return { state: 'failed', receivedBytes: 0, error: nameError };
    const known = this.readUpload(descriptor.id);
    if (known && (known.sha256 !== descriptor.sha256 || known.bytes !== descriptor.bytes)) return { state: 'failed', receivedBytes: 0, error: texts.uploadDescriptorChanged };
    if (!known) {
      mkdirSync(this.uploadFolder(descriptor.id), { recursive: true });
      writeFileSync(join(this.uploadFolder(descriptor.id), 'data'), '');
      writeFileSync(join(this.uploadFolder(descriptor.id), 'meta.json'), JSON.stringify({ id: descriptor.id, name: descriptor.name, bytes: descriptor.bytes, sha256: descriptor.sha256, mime: descriptor.mime }));
    }
    const upload = this.readUpload(descriptor.id);
    if (this.scenario.negativeCount) return { state: 'receiving', receivedBytes: -1 };
    if (upload.bytes === 0 && this.scenario.emptyReceiving) return { state: 'receiving', receivedBytes: 0 };
    return this.answer(upload);
  }

  answer(upload) {
    if (upload.received < upload.bytes) return { state: 'receiving', receivedBytes: upload.received };
    if (sha256Of(readFileSync(upload.path)) !== upload.sha256) return { state: 'failed', receivedBytes: upload.received, error: texts.uploadDigestMismatch };
    return { state: 'complete', receivedBytes: upload.received };
  }

  chunk(id, offset, data) {
    const upload = this.readUpload(id);
    if (!upload) return null;
    if (offset !== upload.received || typeof data !== 'string') return this.answer(upload);
    const bytes = Buffer.from(data, 'base64');
    if (upload.received + bytes.length > upload.bytes) return this.answer(upload);
    appendFileSync(upload.path, bytes);
    this.chunks += 1;
    const stored = this.readUpload(id);
    if (this.scenario.earlyComplete === this.chunks) return { state: 'complete', receivedBytes: stored.received };
    if (this.scenario.wrongCount === this.chunks) return { state: 'receiving', receivedBytes: stored.received - 1 };
    return this.answer(stored);
  }

  discard(id) {
    if (UUID.test(id)) rmSync(this.uploadFolder(id), { recursive: true, force: true });
  }

  /** A copy of an upload or a route file, written as a new upload under the copy's name. */
  saveCopy(name, text) {
    const id = randomUUID();
    const bytes = Buffer.from(text, 'utf8');
    const copy = { id, name: copyNameOf(name), bytes: bytes.length, sha256: sha256Of(bytes), mime: mimeOf(copyNameOf(name)) };
    mkdirSync(this.uploadFolder(id), { recursive: true });
    writeFileSync(join(this.uploadFolder(id), 'data'), bytes);
    writeFileSync(join(this.uploadFolder(id), 'meta.json'), JSON.stringify(copy));
    return copy;
  }

  // Routes.

  route(key) {
    return this.routes.get(key) ?? null;
  }

  /** The route's report; each read moves a fetched file one poll closer to arriving. */
  report(key) {
    const route = this.route(key) ?? { canSave: true, canPublish: false, canRetry: false, inputs: [], results: [] };
    for (const file of route.results) {
      if (file.state !== 'receiving' || file.pollsLeft === undefined) continue;
      file.pollsLeft -= 1;
      file.receivedBytes = Math.min(file.bytes, Math.round(file.bytes / 2));
      if (file.pollsLeft <= 0) {
        file.state = 'complete';
        file.receivedBytes = file.bytes;
        delete file.pollsLeft;
        this.saveRoute(key);
      }
    }
    const shown = ({ path, pollsLeft, ...file }) => file;
    return { canSave: route.canSave, canPublish: route.canPublish, canRetry: route.canRetry, inputs: route.inputs.map(shown), results: route.results.map(shown) };
  }

  fetch(key, fileID) {
    const file = this.route(key)?.results.find((entry) => entry.id === fileID);
    if (!file) return false;
    if (file.state === 'remote' || file.state === 'failed') {
      file.state = 'receiving';
      file.receivedBytes = 0;
      file.pollsLeft = this.scenario.remotePolls ?? 2;
    }
    this.saveRoute(key);
    return true;
  }

  file(key, fileID) {
    const route = this.route(key);
    return route ? [...route.inputs, ...route.results].find((entry) => entry.id === fileID) ?? null : null;
  }

  publish(key, attachmentIDs) {
    const route = this.route(key);
    if (!route) return false;
    for (const id of attachmentIDs) {
      const upload = this.readUpload(String(id));
      if (!upload || upload.received !== upload.bytes) continue;
      if (route.results.some((entry) => entry.id === upload.id)) continue;
      route.results.push({ id: upload.id, name: upload.name, bytes: upload.bytes, state: 'complete', receivedBytes: upload.bytes, path: upload.path, deliveries: [] });
    }
    this.saveRoute(key);
    return true;
  }

  retry(key) {
    const route = this.route(key);
    if (!route) return false;
    for (const file of [...route.inputs, ...route.results]) {
      for (const delivery of file.deliveries ?? []) if (delivery.state === 'failed') Object.assign(delivery, { state: 'waiting', error: undefined });
    }
    this.saveRoute(key);
    return true;
  }
}
