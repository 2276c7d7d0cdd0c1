// The projects' files and Git changes, read-only except for saving a small text file in place.
// Projects are folders on this computer (Git working trees read through Debian's git).
import { execFileSync } from 'node:child_process';
import { lstatSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';

import { HttpError } from '../http/respond.mjs';
import { OfficeError } from './document-render.mjs';
import { isGitFolderName, resolveProjectPath } from './safe-project-path.mjs';
import { sha256Of } from './task-file-store.mjs';

const LIST_LIMIT = 500;
const SEARCH_LIMIT = 200;
const GIT_LIMIT_MS = 10_000;
const SENSITIVE = /(^|\/)(\.env(\..*)?|id_rsa|id_ed25519|[^/]*\.(pem|key|p12|pfx))$/i;

function project(context) {
  if (!context.user?.owner) throw new OfficeError('office_owner_only');
  const found = (context.app.workspace.record.projects ?? []).find((entry) => entry.id === context.params.id);
  if (!found) throw new OfficeError('office_project_missing');
  return found;
}

// A project is somebody's folder: its own configuration and attributes must never choose a program
// that reading its changes would run (a monitor, hooks, a pager, external diffs, text conversions,
// clean filters), nor may inherited variables point Git elsewhere. Paths are literal, never patterns.
// The user's and the system's configuration stay: a project cannot write them, and they hold what
// the user installed on purpose (line-ending rules, a large-file filter). Settings travel as
// environment pairs, which keep a driver's name intact whatever it holds.
const GIT_SETTINGS = [['core.fsmonitor', 'false'], ['core.hooksPath', '/dev/null'], ['diff.external', '']];

function gitEnvironment(settings) {
  const environment = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('GIT_')));
  // No optional locks: reading never rewrites the index (nor wakes a hook that follows a write).
  Object.assign(environment, { GIT_OPTIONAL_LOCKS: '0', GIT_TERMINAL_PROMPT: '0', GIT_LITERAL_PATHSPECS: '1' });
  environment.GIT_CONFIG_COUNT = String(settings.length);
  settings.forEach(([key, value], index) => {
    environment[`GIT_CONFIG_KEY_${index}`] = key;
    environment[`GIT_CONFIG_VALUE_${index}`] = value;
  });
  return environment;
}

function runGit(directory, settings, args) {
  return execFileSync('git', ['--no-pager', '-C', directory, ...args], {
    timeout: GIT_LIMIT_MS, maxBuffer: 16 * 1024 * 1024, encoding: 'buffer', stdio: ['ignore', 'pipe', 'ignore'], env: gitEnvironment(settings),
  });
}

const DRIVER_PROGRAMS = { filter: [['clean', ''], ['smudge', ''], ['process', ''], ['required', 'false']], diff: [['textconv', ''], ['command', '']] };

// The repository's own configuration (and its worktree's) may define filter and diff drivers that
// its attributes select; every program of those drivers is switched off for our reads.
function projectDriverSettings(directory) {
  const listed = runGit(directory, GIT_SETTINGS, ['config', '--list', '--includes', '--show-scope', '--name-only', '-z']).toString('utf8').split('\0');
  const drivers = new Map();
  for (let index = 0; index + 1 < listed.length; index += 2) {
    if (listed[index] !== 'local' && listed[index] !== 'worktree') continue;
    const driver = /^(filter|diff)\.(.+)\.[^.]+$/.exec(listed[index + 1]);
    if (driver) drivers.set(`${driver[1]}.${driver[2]}`, driver[1]);
  }
  return [...drivers].flatMap(([prefix, kind]) => DRIVER_PROGRAMS[kind].map(([key, value]) => [`${prefix}.${key}`, value]));
}

/** Runs Git read-only in a project, none of the project's programs included. */
function projectGit(directory) {
  const settings = [...GIT_SETTINGS, ...projectDriverSettings(directory)];
  return (args) => runGit(directory, settings, args);
}

function changes(directory) {
  let git;
  try {
    git = projectGit(directory);
    git(['rev-parse', '--is-inside-work-tree']);
  } catch {
    return { state: 'not-repository', files: [] };
  }
  let branch;
  try {
    branch = git(['rev-parse', '--abbrev-ref', 'HEAD']).toString('utf8').trim();
  } catch {
    branch = undefined;
  }
  const raw = git(['status', '--porcelain=v1', '-z', '--untracked-files=all', '--ignore-submodules=dirty']).toString('utf8');
  const files = [];
  const parts = raw.split('\0');
  for (let index = 0; index < parts.length; index += 1) {
    const entry = parts[index];
    if (!entry) continue;
    const index1 = entry[0];
    const worktree = entry[1];
    const path = entry.slice(3);
    if (index1 === 'R' || index1 === 'C') index += 1;
    const untracked = index1 === '?';
    const conflict = index1 === 'U' || worktree === 'U' || (index1 === 'A' && worktree === 'A') || (index1 === 'D' && worktree === 'D');
    files.push({ path, index: untracked ? '?' : index1, worktree: untracked ? '?' : worktree, untracked, conflict });
  }
  return { state: 'ready', ...(branch ? { branch } : {}), files: files.slice(0, LIST_LIMIT), truncated: files.length > LIST_LIMIT };
}

// A tracked file deleted from the working tree still has a diff, so the last part may be missing.
function diff(directory, path, area) {
  const absolute = resolveProjectPath(directory, path, { mayBeMissing: true });
  if (SENSITIVE.test(path)) return { state: 'sensitive' };
  const stat = lstatSync(absolute, { throwIfNoEntry: false }) ?? null;
  if (stat && !stat.isFile()) return { state: 'restricted' };
  const git = projectGit(directory);
  const tracked = (() => {
    try {
      git(['ls-files', '--error-unmatch', '--', path]);
      return true;
    } catch {
      return false;
    }
  })();
  const patch = tracked || !stat;
  const bytes = patch ? git(['diff', '--no-ext-diff', '--no-textconv', '--ignore-submodules=dirty', ...(area === 'staged' ? ['--cached'] : []), '--', path]) : readFileSync(absolute);
  if (bytes.includes(0)) return { state: 'binary' };
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return { state: 'binary' };
  }
  if (text.length > 512 * 1024) return { state: 'too-large' };
  return { state: 'ready', kind: patch ? 'patch' : 'file', text };
}

function listFiles(directory, folder, search) {
  const root = resolveProjectPath(directory, folder);
  const entries = [];
  let truncated = false;
  const visit = (absolute, relative, deep) => {
    for (const name of readdirSync(absolute).sort()) {
      if (isGitFolderName(name)) continue;
      const path = relative ? `${relative}/${name}` : name;
      // A link is refused wherever a project path meets it, so a listing neither shows nor follows one.
      const stat = lstatSync(join(absolute, name), { throwIfNoEntry: false });
      if (!stat || stat.isSymbolicLink()) continue;
      const directoryEntry = stat.isDirectory();
      if (!search || name.toLowerCase().includes(search.toLowerCase())) {
        if (entries.length >= (search ? SEARCH_LIMIT : LIST_LIMIT)) {
          truncated = true;
          return;
        }
        entries.push({ name, path, directory: directoryEntry, bytes: directoryEntry ? 0 : stat.size });
      }
      if (deep && directoryEntry) visit(join(absolute, name), path, deep);
    }
  };
  visit(root, folder, Boolean(search));
  return { entries, truncated };
}

export function addProjectRoutes(router, { asOffice, addFileActions }) {
  router.add('GET', '/projects/{id}/changes', (context) => asOffice(() => changes(project(context).directory)));
  router.add('POST', '/projects/{id}/changes/diff', (context) =>
    asOffice(() => {
      const area = context.body?.area === 'staged' ? 'staged' : 'working';
      return diff(project(context).directory, String(context.body?.path ?? ''), area);
    }),
  );
  router.add('GET', '/projects/{id}/files', (context) =>
    asOffice(() => listFiles(project(context).directory, context.url.searchParams.get('path') ?? '', (context.url.searchParams.get('search') ?? '').trim())),
  );
  const resolve = (context) => {
    const found = project(context);
    const path = resolveProjectPath(found.directory, context.params.path);
    if (!statSync(path).isFile()) throw new OfficeError('office_path');
    return { path, name: basename(path), project: true };
  };
  router.add('GET', '/projects/{id}/file/{path}', (context) =>
    asOffice(() => {
      const file = resolve(context);
      const bytes = readFileSync(file.path);
      return { name: file.name, path: context.params.path, bytes: bytes.length, sha256: sha256Of(bytes) };
    }),
  );
  addFileActions(router, '/projects/{id}/file/{path}', {
    resolve,
    copy: () => {
      throw new HttpError(409, 'office_edit_unavailable');
    },
  });
}
