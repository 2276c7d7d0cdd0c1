// A project path (a "file/{path}" segment or the "path" query of a listing) resolves inside the
// project's folder: "..", an absolute path, a drive, a link on the way or the repository's own
// folder (".git", where remote addresses with their tokens live) is refused.
import { lstatSync, realpathSync } from 'node:fs';
import { join, sep } from 'node:path';

import { OfficeError } from './document-render.mjs';

/** Git's folder, in any case (Git itself refuses ".GIT" in a tree, for the systems that fold case). */
export function isGitFolderName(name) {
  return name.toLowerCase() === '.git';
}

/**
 * The absolute path of `relative` inside `root`; an empty path is the root itself.
 * mayBeMissing: the last part need not exist (a deleted file's diff); the folders on the way must.
 */
export function resolveProjectPath(root, relative, { mayBeMissing = false } = {}) {
  if (typeof relative !== 'string' || relative.includes('\0') || relative.includes('\\')) throw new OfficeError('office_path');
  if (relative.startsWith('/') || /^[a-z]:/i.test(relative)) throw new OfficeError('office_path');
  const parts = relative === '' ? [] : relative.split('/');
  if (parts.some((part) => part === '' || part === '.' || part === '..' || isGitFolderName(part))) throw new OfficeError('office_path');
  let base;
  try {
    base = realpathSync(root);
  } catch {
    throw new OfficeError('office_project_missing');
  }
  let current = base;
  for (const [index, part] of parts.entries()) {
    current = join(current, part);
    let stat;
    try {
      stat = lstatSync(current);
    } catch (failure) {
      if (mayBeMissing && index === parts.length - 1 && failure?.code === 'ENOENT') break;
      throw new OfficeError('office_path');
    }
    if (stat.isSymbolicLink()) throw new OfficeError('office_path');
  }
  if (current !== base && !current.startsWith(base + sep)) throw new OfficeError('office_path');
  return current;
}
