// A reply's blocks in groups, and which of the groups are in the page: the bookkeeping behind the
// windows a long reply is drawn in (BlockGroup draws each group).
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';

import type { BlockGroupProps } from './BlockGroup';
import type { DrawnBlock } from './markdown-document';
import { STEP_CHARACTERS } from './text-steps';

/**
 * The most blocks a group holds. A group in view is drawn first as text, a component a block, in
 * one step, which bounds it; and every group is a component of its own, with its observers and its
 * room in the page, all put in the page in the task that opens the reply, which bounds their number.
 */
const GROUP_BLOCKS = 256;

/** A group of blocks, [first, end) indexes of the reply's blocks. */
export interface Group {
  first: number;
  end: number;
  blocks: readonly DrawnBlock[];
}

/**
 * The blocks in groups: those that start within the same drawing step's characters of the text, at
 * most `GROUP_BLOCKS` of them. A block's start never moves as a streamed reply grows, so neither does
 * its group; a group whose blocks are the same objects as before is the same group object, so only
 * the groups that changed are drawn again.
 */
export function useBlockGroups(blocks: readonly DrawnBlock[]): Group[] {
  const last = useRef<{ blocks: readonly DrawnBlock[]; groups: Group[] }>({ blocks: [], groups: [] });
  return useMemo(() => {
    const before = last.current;
    let same = 0;
    while (same < blocks.length && same < before.blocks.length && blocks[same] === before.blocks[same]) same += 1;
    // A group is kept while it and the block after it stay: that block ended it.
    const groups = before.groups.filter(({ end }) => end < same);
    const step = (block: DrawnBlock) => Math.floor(block.start / STEP_CHARACTERS);
    let from = groups.at(-1)?.end ?? 0;
    for (let index = from + 1; index <= blocks.length; index += 1) {
      const block = blocks[index];
      if (block && index - from < GROUP_BLOCKS && step(block) === step(blocks[from]!)) continue;
      const old = before.groups.find((group) => group.first === from);
      groups.push(old && old.end === index && index <= same ? old : { first: from, end: index, blocks: blocks.slice(from, index) });
      from = index;
    }
    last.current = { blocks, groups };
    return groups;
  }, [blocks]);
}

interface GroupsInPage {
  inPage: ReadonlySet<number>;
  put: (first: number) => void;
  away: BlockGroupProps['away'];
}

/**
 * Which groups are in the page, by their first block: a reply of one group at once, a longer one a
 * group a step (BlockGroup). A group once in the page stays, but for one far from the view when the
 * reply grows: each frame of a stream lays out every element of the page, however far, so a reply
 * that grows on keeps in the page only what is near the view, as it is when first opened. Its last
 * group, where it grows, always stays.
 */
export function useGroupsInPage(groups: Group[], text: string): GroupsInPage {
  const [inPage, setInPage] = useState<ReadonlySet<number>>(() => new Set(groups.length === 1 ? [0] : []));
  const put = useCallback((first: number) => setInPage((groupsIn) => (groupsIn.has(first) ? groupsIn : new Set(groupsIn).add(first))), []);
  // The groups in the page that are far from the view, each with whether it leaves now.
  const [far] = useState(() => new Map<number, () => boolean>());
  const away = useCallback(
    (first: number, leave: (() => boolean) | null) => {
      if (leave) far.set(first, leave);
      else far.delete(first);
    },
    [far],
  );
  const drawnText = useRef(text);
  const lastFirst = groups.at(-1)?.first ?? 0;
  useEffect(() => {
    if (drawnText.current === text) return;
    drawnText.current = text;
    const leaving = [...far].filter(([first, leave]) => first !== lastFirst && leave()).map(([first]) => first);
    if (leaving.length === 0) return;
    setInPage((groupsIn) => {
      const next = new Set(groupsIn);
      for (const first of leaving) next.delete(first);
      return next;
    });
  }, [text, far, lastFirst]);
  return { inPage, put, away };
}

/** The groups a long reply draws when it first shows: its last, where a conversation opens. */
export const FIRST_WINDOW_GROUPS = 2;

/**
 * The index of the first group drawn: a long reply first shows its last groups, in the render that
 * cuts it (cut-later.tsx), and the rest in a render of their own after it, in slices; then all of
 * them, as a streamed reply grows.
 */
export function useFirstWindow(groups: readonly Group[]): number {
  const first = groups.length - FIRST_WINDOW_GROUPS;
  return useDeferredValue(0, first > 0 ? first : undefined);
}
