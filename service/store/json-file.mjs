// Records are JSON files in the data directory, replaced atomically: written to a ".tmp" sibling,
// flushed, then renamed over the target, so a crash leaves either the old or the new record.
import { closeSync, fsyncSync, openSync, readFileSync, renameSync, writeSync } from 'node:fs';
import { dirname, extname, join, basename } from 'node:path';

export function temporarySibling(target) {
  const extension = extname(target);
  const stem = extension === '' ? basename(target) : basename(target).slice(0, -extension.length);
  return join(dirname(target), `${stem}.tmp`);
}

export function writeJsonAtomically(target, value, { mode = 0o600 } = {}) {
  const temporary = temporarySibling(target);
  const bytes = Buffer.from(`${JSON.stringify(value, null, 2)}\n`, 'utf8');
  const descriptor = openSync(temporary, 'w', mode);
  try {
    let written = 0;
    while (written < bytes.length) written += writeSync(descriptor, bytes, written);
    fsyncSync(descriptor);
  } finally {
    closeSync(descriptor);
  }
  renameSync(temporary, target);
  try {
    const folder = openSync(dirname(target), 'r');
    try { fsyncSync(folder); } finally { closeSync(folder); }
  } catch {
    // Some file systems refuse to flush a folder; the rename itself has happened.
  }
}

/** The parsed record, or undefined when the file is absent. A damaged record throws. */
export function readJsonRecord(path) {
  let text;
  try {
    text = readFileSync(path, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return undefined;
    throw error;
  }
  return JSON.parse(text);
}

/** One line on standard error: how the stand-in tells of trouble it can carry on through. */
export function writeWarning(line) {
  process.stderr.write(`${line}\n`);
}

/**
 * The stored record object, or undefined when the file is absent or damaged (not JSON, or not an
 * object). A damaged file is renamed to "<name>.damaged-<time>" beside it, so that the service
 * starts empty instead of refusing to start, and the person can still recover what it held.
 * @param {string} path
 * @param {{ now?: () => number, warn?: (line: string) => void }} options
 * @returns {{ record: object | undefined, setAside: string | undefined }}
 */
export function readJsonRecordOrSetAside(path, { now = Date.now, warn = writeWarning } = {}) {
  try {
    const record = readJsonRecord(path);
    if (record === undefined || (record !== null && typeof record === 'object' && !Array.isArray(record))) {
      return { record, setAside: undefined };
    }
  } catch (error) {
    if (!(error instanceof SyntaxError)) throw error;
  }
  const setAside = `${path}.damaged-${new Date(now()).toISOString().replace(/[:.]/g, '-')}`;
  renameSync(path, setAside);
  warn(`stand-in: ${basename(path)} was damaged; kept it as ${basename(setAside)} and started empty`);
  return { record: undefined, setAside };
}
