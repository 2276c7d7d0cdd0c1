// A project path (a "file/{path}" segment or the "path" query of a listing) resolves inside the
// project's folder: "..", an absolute path, a drive or a link on the way is refused.
import { lstatSync, realpathSync } from 'node:fs';
import { join, sep } from 'node:path';

import { OfficeError } from './document-render.mjs';

/**
 * The absolute path of `relative` inside `root`; an empty path is the root itself. With
 * `mayBeMissing` the path need not exist from some part on (a file the working tree deleted):
 * what does not exist cannot be a link.
 */
export function resolveProjectPath(root, relative, { mayBeMissing = false } = {}) {
  if (typeof relative !== 'string' || relative.includes('\0') || relative.includes('\\')) throw new OfficeError('office_path');
  if (relative.startsWith('/') || /^[a-z]:/i.test(relative)) throw new OfficeError('office_path');
  const parts = relative === '' ? [] : relative.split('/');
  if (parts.some((part) => part === '' || part === '.' || part === '..')) throw new OfficeError('office_path');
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
    } catch (error) {
      if (mayBeMissing && error.code === 'ENOENT') {
        current = join(current, ...parts.slice(index + 1));
        break;
      }
      throw new OfficeError('office_path');
    }
    if (stat.isSymbolicLink()) throw new OfficeError('office_path');
  }
  if (current !== base && !current.startsWith(base + sep)) throw new OfficeError('office_path');
  return current;
}
