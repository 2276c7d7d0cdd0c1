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
