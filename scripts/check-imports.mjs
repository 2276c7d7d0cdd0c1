// The page imports downward only: records → shell → workspace → the subsystem folders (files,
// network, attention, update, which do not import each other) → app, with the entry files above
// them all. Inside the workspace its folders keep an order of their own, from what the records mean
// up to the frame that holds every part, with the workspace's own modules above them all. Fails on
// an upward or sideways import between those folders and on any import circle among the page's
// modules, so each layer can be read, tested and replaced without the ones above.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const LAYERS = { records: 0, shell: 1, workspace: 2, files: 3, network: 3, attention: 3, update: 3, app: 4 };
const ENTRY_LAYER = 5;
// The workspace's folders, lowest first; folders of one tier do not import each other.
const WORKSPACE_TIERS = [
  // What the service's records mean to the workspace, the names of its views.
  ['records', 'view'],
  // Drafts and their edits, finding text, the export, the activity journey, the layout and its keys.
  ['drafts', 'search', 'export', 'journey', 'layout'],
  // Writes to the service; rendered markdown.
  ['requests', 'markdown'],
  // The slots the application fills, the traces of a reply, the model and routing pickers.
  ['mounts', 'traces', 'pickers'],
  // The composer's menus, what the workspace offers its parts, the context panel.
  ['mentions', 'operations', 'context'],
  // One message with its actions.
  ['messages'],
  ['composer', 'history', 'workflow', 'templates', 'queue-edit'],
  ['palette', 'inspector', 'transcript'],
  ['find'],
  // The frame: header, rails, settings views and the dialog host.
  ['chrome'],
];
const WORKSPACE_TIER = Object.fromEntries(WORKSPACE_TIERS.flatMap((folders, tier) => folders.map((folder) => [folder, tier])));
/** The workspace's own modules (the Workspace component and its tests) sit above its folders. */
const WORKSPACE_TOP = WORKSPACE_TIERS.length;
const SOURCE = /\.(ts|tsx|js|jsx|mjs)$/;
const RESOLVED = ['', '.ts', '.tsx', '.js', '.jsx', '.mjs', '/index.ts', '/index.tsx'];
// Static imports, re-exports, side-effect imports, dynamic imports and test mocks.
const SPECIFIER =
  /(?:\bimport\s+(?:type\s+)?(?:[\w*{}\s,$]+\s+from\s+)?|\bexport\s+(?:type\s+)?[\w*{}\s,$]+\s+from\s+|\bimport\s*\(\s*|\bvi\.mock\(\s*)(['"])([^'"]+)\1/g;

function* sourceFiles(dir) {
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules' || name === 'dist' || name.startsWith('.')) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* sourceFiles(path);
    else if (SOURCE.test(name) && !name.endsWith('.d.ts')) yield path;
  }
}

function folderOf(webRoot, path) {
  const rel = relative(webRoot, path).split(sep);
  return rel.length > 1 ? rel[0] : null;
}

function layerOf(folder) {
  if (folder === null) return ENTRY_LAYER;
  return Object.hasOwn(LAYERS, folder) ? LAYERS[folder] : undefined;
}

/** The folder inside web/workspace ("" for its own modules), or null outside the workspace. */
function workspaceFolderOf(webRoot, path) {
  const rel = relative(join(webRoot, 'workspace'), path).split(sep);
  if (rel[0] === '..' || rel.length === 0) return null;
  return rel.length > 1 ? rel[0] : '';
}

function workspaceTierOf(folder) {
  if (folder === '') return WORKSPACE_TOP;
  return Object.hasOwn(WORKSPACE_TIER, folder) ? WORKSPACE_TIER[folder] : undefined;
}

/** The problem of an import from one workspace folder to another, or null when it goes down. */
function workspaceImportProblem(rel, specifier, from, to) {
  const fromTier = workspaceTierOf(from);
  const toTier = workspaceTierOf(to);
  if (from === to || fromTier === undefined || toTier === undefined) return null;
  const name = to === '' ? 'workspace/' : `workspace/${to}/`;
  if (toTier > fromTier) return `${rel}: imports "${specifier}" from the higher workspace folder ${name}`;
  if (toTier === fromTier) return `${rel}: imports "${specifier}" from the sibling workspace folder ${name}`;
  return null;
}

function resolveImport(from, specifier) {
  const base = resolve(dirname(from), specifier);
  for (const suffix of RESOLVED) {
    const candidate = base + suffix;
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

export function importsOf(text) {
  const withoutComments = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
  return [...withoutComments.matchAll(SPECIFIER)].map((match) => match[2]);
}

function findCircles(graph) {
  const circles = [];
  const state = new Map(); // absent: unvisited, 1: on the path, 2: done
  const path = [];
  const visit = (node) => {
    state.set(node, 1);
    path.push(node);
    for (const next of graph.get(node) ?? []) {
      if (state.get(next) === 1) circles.push([...path.slice(path.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(node, 2);
  };
  for (const node of [...graph.keys()].sort()) if (!state.has(node)) visit(node);
  return circles;
}

/** Every problem of the page's imports under `root`/web, one line each; empty when sound. */
export function checkImports(root) {
  const webRoot = join(root, 'web');
  const problems = [];
  const graph = new Map();
  for (const file of sourceFiles(webRoot)) {
    const rel = relative(root, file);
    const folder = folderOf(webRoot, file);
    const layer = layerOf(folder);
    if (layer === undefined) problems.push(`${rel}: folder "${folder}" has no place in the layer order`);
    const workspaceFolder = workspaceFolderOf(webRoot, file);
    if (workspaceFolder !== null && workspaceTierOf(workspaceFolder) === undefined) {
      problems.push(`${rel}: folder "workspace/${workspaceFolder}" has no place in the workspace's order`);
    }
    const targets = [];
    for (const specifier of importsOf(readFileSync(file, 'utf8'))) {
      if (!specifier.startsWith('.')) continue;
      const target = resolveImport(file, specifier);
      if (target === null) continue;
      const targetFolder = folderOf(webRoot, target);
      const targetLayer = layerOf(targetFolder);
      if (target.startsWith(webRoot + sep) && SOURCE.test(target)) targets.push(target);
      const targetWorkspaceFolder = workspaceFolderOf(webRoot, target);
      if (workspaceFolder !== null && targetWorkspaceFolder !== null) {
        const problem = workspaceImportProblem(rel, specifier, workspaceFolder, targetWorkspaceFolder);
        if (problem) problems.push(problem);
      }
      if (layer === undefined || targetLayer === undefined || targetFolder === folder) continue;
      if (targetLayer > layer) problems.push(`${rel}: imports "${specifier}" from the higher layer ${targetFolder}/`);
      else if (targetLayer === layer) problems.push(`${rel}: imports "${specifier}" from the sibling ${targetFolder}/`);
    }
    graph.set(file, targets);
  }
  for (const circle of findCircles(graph)) {
    problems.push(`import circle: ${circle.map((file) => relative(root, file)).join(' → ')}`);
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
  const problems = checkImports(root);
  for (const problem of problems) console.error(problem);
  if (problems.length > 0) process.exit(1);
  console.log('page imports: downward only, no circles');
}
