// What the library derives from its catalogue: counts, the filtered list and the category outline.
import type { KnowledgeEntry, KnowledgeSearchEntry } from '../../records/knowledge';
import { currentLanguage } from '../../shell/messages';

export type KnowledgeFilter = 'all' | 'private' | 'shared' | 'skill' | 'memory';

/** This Node's own entries carry no Brain; a Brain's catalogue entries carry theirs. */
export type LocalLibraryEntry = KnowledgeEntry & { brainID: null; nodeName: string };
export type LibraryEntry = LocalLibraryEntry | KnowledgeSearchEntry;

export interface KnowledgeCounts {
  total: number;
  private: number;
  shared: number;
  skill: number;
  memory: number;
}

function sharedBrainsOf(entry: LibraryEntry): readonly string[] {
  return 'sharedBrains' in entry && Array.isArray(entry.sharedBrains) ? entry.sharedBrains : [];
}

export function knowledgeCounts(entries: readonly KnowledgeEntry[]): KnowledgeCounts {
  const counts: KnowledgeCounts = { total: entries.length, private: 0, shared: 0, skill: 0, memory: 0 };
  for (const entry of entries) {
    if (entry.sharedBrains.length > 0) counts.shared += 1;
    else counts.private += 1;
    if (entry.kind === 'skill') counts.skill += 1;
    else counts.memory += 1;
  }
  return counts;
}

/** With a Brain as the source, sharing says nothing about its entries. */
export function effectiveFilter(filter: KnowledgeFilter, localSource: boolean): KnowledgeFilter {
  return !localSource && (filter === 'private' || filter === 'shared') ? 'all' : filter;
}

export interface EntryFilter {
  filter: KnowledgeFilter;
  brainFilter: string;
  category: string;
  query: string;
  localScope: boolean;
}

function admittedByFilter(entry: LibraryEntry, filter: KnowledgeFilter, localScope: boolean): boolean {
  if (filter === 'all') return true;
  if (filter === 'skill' || filter === 'memory') return entry.kind === filter;
  if (!localScope) return true;
  const shared = sharedBrainsOf(entry).length > 0;
  return filter === 'shared' ? shared : !shared;
}

export function filterKnowledgeEntries<T extends LibraryEntry>(entries: readonly T[], options: EntryFilter): T[] {
  const query = options.query.trim().toLocaleLowerCase(currentLanguage());
  const category = options.category;
  return entries.filter((entry) => {
    if (!admittedByFilter(entry, options.filter, options.localScope)) return false;
    if (options.localScope && options.brainFilter && !sharedBrainsOf(entry).includes(options.brainFilter)) return false;
    if (category && entry.category !== category && !entry.category.startsWith(`${category}/`)) return false;
    if (query) {
      const haystack = [entry.name, entry.description, entry.category, entry.nodeName]
        .join('\n')
        .toLocaleLowerCase(currentLanguage());
      if (!haystack.includes(query)) return false;
    }
    return true;
  });
}

export interface CategoryNode {
  label: string;
  path: string;
  depth: number;
  count: number;
  shared: number;
  skills: number;
  memories: number;
  children: CategoryNode[];
}

export function categorySegments(category: string): string[] {
  return category
    .split('/')
    .map((segment) => segment.trim())
    .filter((segment) => segment !== '');
}

/** The outline's top-level nodes, each counting the entries filed in it or below. */
export function categoryTree(entries: readonly LibraryEntry[]): CategoryNode[] {
  const root: CategoryNode[] = [];
  const index = new Map<string, CategoryNode>();
  for (const entry of entries) {
    const segments = categorySegments(entry.category);
    if (segments.length === 0) continue;
    const shared = entry.brainID !== null || sharedBrainsOf(entry).length > 0;
    let siblings = root;
    let path = '';
    segments.forEach((label, depth) => {
      path = depth === 0 ? label : `${path}/${label}`;
      let node = index.get(path);
      if (!node) {
        node = { label, path, depth, count: 0, shared: 0, skills: 0, memories: 0, children: [] };
        index.set(path, node);
        siblings.push(node);
      }
      node.count += 1;
      if (shared) node.shared += 1;
      if (entry.kind === 'skill') node.skills += 1;
      else node.memories += 1;
      siblings = node.children;
    });
  }
  // Through a stack of the lists still to sort, without recursion: a path may be deeper than the call stack.
  const collator = new Intl.Collator(currentLanguage());
  const unsorted = [root];
  for (let nodes = unsorted.pop(); nodes; nodes = unsorted.pop()) {
    nodes.sort((a, b) => collator.compare(a.label, b.label));
    for (const node of nodes) unsorted.push(node.children);
  }
  return root;
}

export interface CategoryRow {
  node: CategoryNode;
  hasChildren: boolean;
  expanded: boolean;
}

export function visibleCategoryRows(tree: readonly CategoryNode[], collapsed: ReadonlySet<string>): CategoryRow[] {
  // Depth-first through a stack of the nodes still to visit, the next on top: no recursion.
  const rows: CategoryRow[] = [];
  const pending = [...tree].reverse();
  for (let node = pending.pop(); node; node = pending.pop()) {
    const expanded = !collapsed.has(node.path);
    rows.push({ node, hasChildren: node.children.length > 0, expanded });
    if (expanded) for (let index = node.children.length - 1; index >= 0; index -= 1) pending.push(node.children[index]!);
  }
  return rows;
}

const INDENT_BASE_PX = 6;
const INDENT_STEP_PX = 14;
const INDENT_DEPTH_CAP = 5;

export function categoryIndent(depth: number): number {
  return INDENT_BASE_PX + INDENT_STEP_PX * Math.min(depth, INDENT_DEPTH_CAP);
}

export function entryKey(entry: LibraryEntry): string {
  return `${entry.brainID ?? ''}:${entry.nodeID}:${entry.id}`;
}
