// The history grouped by working directory, and where each group and row sits in the list, so that
// the list draws only what is near the viewport.
import type { Bootstrap } from '../../records/bootstrap';
import { currentLanguage, type Language } from '../../shell/messages';
import type { ConversationItem } from '../records/conversation-items';
import { type ConversationDirectory, conversationDirectory, directoryDisplayName } from '../records/conversation-directory';

export interface DirectoryGroup {
  key: string;
  label: string;
  /** The alias, else the folder's own name, else the label. */
  name: string;
  items: ConversationItem[];
}

type DirectorySource = Pick<Bootstrap, 'projects' | 'network'>;

// Items keep their object while they do not change, so their directory is worked out once per
// snapshot of the records it reads and per language (its label may be a text).
const directories = new WeakMap<ConversationItem, { source: DirectorySource; language: Language; directory: ConversationDirectory }>();

export function cachedDirectory(item: ConversationItem, data: DirectorySource): ConversationDirectory {
  const cached = directories.get(item);
  const language = currentLanguage();
  if (cached && cached.source.projects === data.projects && cached.source.network === data.network && cached.language === language)
    return cached.directory;
  const directory = conversationDirectory(item, data);
  directories.set(item, { source: { projects: data.projects, network: data.network }, language, directory });
  return directory;
}

/** Groups in order of first appearance; pinned conversations first inside each, else in the given order. */
export function groupByDirectory(items: readonly ConversationItem[], data: DirectorySource, aliases: Readonly<Record<string, unknown>>): DirectoryGroup[] {
  const groups = new Map<string, { group: DirectoryGroup; pinned: ConversationItem[]; rest: ConversationItem[] }>();
  for (const item of items) {
    const directory = cachedDirectory(item, data);
    let entry = groups.get(directory.key);
    if (!entry) {
      const group = { key: directory.key, label: directory.label, name: directoryDisplayName(directory, aliases), items: [] };
      entry = { group, pinned: [], rest: [] };
      groups.set(directory.key, entry);
    }
    (item.pinned === true ? entry.pinned : entry.rest).push(item);
  }
  return [...groups.values()].map(({ group, pinned, rest }) => ({ ...group, items: [...pinned, ...rest] }));
}

export const GROUP_HEAD_HEIGHT = 30;
export const ROW_HEIGHT = 38;
export const EXCERPT_HEIGHT = 50;
export const GROUP_GAP = 6;

export interface PlacedGroup {
  group: DirectoryGroup;
  expanded: boolean;
  top: number;
  height: number;
  /** Offsets of the rows inside the group, from its top; empty while collapsed. */
  rowTops: number[];
  rowHeights: number[];
}

export interface HistoryLayout {
  groups: PlacedGroup[];
  height: number;
}

export function layoutGroups(
  groups: readonly DirectoryGroup[],
  expanded: (key: string) => boolean,
  rowHeight: (item: ConversationItem) => number,
): HistoryLayout {
  let top = 0;
  const placed = groups.map((group) => {
    const open = expanded(group.key);
    const rowTops: number[] = [];
    const rowHeights: number[] = [];
    let offset = GROUP_HEAD_HEIGHT;
    if (open) {
      for (const item of group.items) {
        const height = rowHeight(item);
        rowTops.push(offset);
        rowHeights.push(height);
        offset += height;
      }
    }
    const entry = { group, expanded: open, top, height: offset, rowTops, rowHeights };
    top += offset + GROUP_GAP;
    return entry;
  });
  return { groups: placed, height: Math.max(0, top - GROUP_GAP) };
}

/** The first index whose row ends after `from`, by binary search over the sorted tops. */
export function firstRowEndingAfter(tops: readonly number[], heights: readonly number[], from: number): number {
  let low = 0;
  let high = tops.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (tops[middle]! + heights[middle]! <= from) low = middle + 1;
    else high = middle;
  }
  return low;
}
