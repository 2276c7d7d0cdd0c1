// Cuts a markdown text into top-level blocks that parse the same apart as together, so that a
// growing reply re-parses only its last block. A cut is made only at a blank line whose next line
// starts a block that cannot continue the previous one: not indented (a list item's or indented
// code's continuation), and no list item where a list may be open above (a loose list would turn
// tight); and never inside a fenced
// code block or an HTML block that runs on across blank lines (a comment, raw text, ...): that block
// ends at the line that holds its end, and the text after it is cut as any other. What a block
// means that is written elsewhere (a definition, a footnote) reaches it apart (markdown-document.ts).
//
// A fence or an HTML block that starts a line of its own at the top level is read as the parser
// reads it. One that starts inside a quote or a list, or after a few spaces, may be read otherwise
// by the parser (it may end with its container, or be code): until a line that would end it comes,
// no cut is made, so a cut is never inside it however the parser reads it.
//
// A growing text is cut again only from its last cut whose line was whole: the blocks before keep
// their strings and objects.
import {
  BLANK_LINE,
  closesFence,
  CONTAINERS,
  htmlBlockAt,
  htmlBlockEndsIn,
  mayHoldFence,
  openingFence,
  startsListItemAt,
  type Fence,
  type HtmlBlockEnd,
} from './block-grammar';

export interface MarkdownBlock {
  readonly source: string;
  /** Where it starts in the text. */
  readonly start: number;
}

export interface BlockSplit {
  readonly text: string;
  /** In order; joined they give the text back. */
  readonly blocks: readonly MarkdownBlock[];
  /** How many of the blocks are those of the split it went on from, kept as they were. */
  readonly kept: number;
}

// A line whose content (after its containers) begins with "<": where an HTML block may start. One
// pass of the engine over a long text finds these few lines, where a loop over its lines would run
// script for each.
const HTML_LINE = new RegExp(`[\\r\\n]${CONTAINERS.source}<`, 'g');
const CLOSING_FENCE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;

/**
 * Where the line that starts at `at` ends, and where the next one starts: a line ends at "\n", "\r"
 * or "\r\n". Read in order of the lines; each terminator is looked for once.
 */
function lineReader(text: string) {
  let lf = -1;
  // Most texts hold no "\r": then it is looked for once.
  let cr = -1;
  let next = 0;
  return {
    end(at: number): number {
      if (lf < at) {
        lf = text.indexOf('\n', at);
        if (lf < 0) lf = text.length;
      }
      next = lf + 1;
      if (cr !== Infinity && cr < at) {
        cr = text.indexOf('\r', at);
        if (cr < 0) cr = Infinity;
      }
      if (cr >= lf) return lf;
      next = text.charCodeAt(cr + 1) === 0x0a ? cr + 2 : cr + 1;
      return cr;
    },
    /** Where the line after the one last ended starts. */
    next: () => next,
  };
}

/** The blocks of `text` from `from`, a line that starts a block; `content` when blocks came before. */
function cut(text: string, from: number, content: boolean): MarkdownBlock[] {
  const blocks: MarkdownBlock[] = [];
  const readLine = lineReader(text);
  let start = from;
  // A fence or an HTML block read as the parser reads it: only its end is looked for.
  let sure: { fence: Fence } | { html: HtmlBlockEnd } | null = null;
  // What may be open where the parser may read otherwise: the longest fence of each mark, the HTML
  // blocks by their end.
  let backticks = 0;
  let tildes = 0;
  const html = new Set<HtmlBlockEnd>();
  let previousBlank = false;
  // Whether a list may be open in the block so far: a line of it starts an item, is indented or
  // stands in a quote. A list item after a blank line starts a block of its own only where none is.
  let listAbove = false;
  let htmlLine = from;
  const nextHtmlLine = (at: number) => {
    if (htmlLine >= at) return htmlLine;
    HTML_LINE.lastIndex = at - 1;
    const found = HTML_LINE.exec(text);
    htmlLine = found ? found.index + 1 : Infinity;
    return htmlLine;
  };
  CONTAINERS.lastIndex = from;
  CONTAINERS.test(text);
  if (text.charCodeAt(CONTAINERS.lastIndex) !== 0x3c) htmlLine = -1;
  // The lines are read in place: a long reply has tens of thousands, and most are let go after a
  // look at their first marks. A line is cut out of the text only where a rule must read it.
  for (let offset = from; offset <= text.length; offset = readLine.next()) {
    const end = readLine.end(offset);
    const line = () => text.slice(offset, end);
    const first = text.charCodeAt(offset);
    if (sure) {
      if ('fence' in sure ? mayHoldFence(text, offset) && closesFence(line(), sure.fence) : htmlBlockEndsIn(text, offset, end, sure.html)) sure = null;
      previousBlank = false;
    } else if (end === offset || ((first === 0x20 || first === 0x09) && BLANK_LINE.test(line()))) {
      previousBlank = true;
    } else {
      const settled = backticks === 0 && tildes === 0 && html.size === 0;
      // An indented line continues what is above it across a blank line (a list item's text,
      // indented code), and so does a list item a list above it may own: it would make it loose.
      const indented = first === 0x20 || first === 0x09;
      const listItem = !indented && startsListItemAt(text, offset, end);
      if (settled && previousBlank && content && !indented && !(listItem && listAbove)) {
        blocks.push({ source: text.slice(start, offset), start });
        start = offset;
        listAbove = false;
      }
      listAbove ||= indented || listItem || first === 0x3e;
      previousBlank = false;
      content = true;
      const fence = mayHoldFence(text, offset) ? openingFence(line()) : null;
      const htmlStart = nextHtmlLine(offset) === offset;
      if (settled && fence && first === fence.marker.charCodeAt(0)) sure = { fence };
      else if (settled && first === 0x3c && htmlStart) {
        const block = htmlBlockAt(text, offset);
        if (block && !htmlBlockEndsIn(text, offset + block.from, end, block)) sure = { html: block };
      } else if (!settled || fence || htmlStart) {
        let closed = false;
        const marks = (backticks > 0 || tildes > 0) && mayHoldFence(text, offset) ? (CLOSING_FENCE.exec(line())?.[1] ?? '') : '';
        if (marks.startsWith('`') && backticks > 0 && marks.length >= backticks) [backticks, closed] = [0, true];
        if (marks.startsWith('~') && tildes > 0 && marks.length >= tildes) [tildes, closed] = [0, true];
        if (fence && !closed) {
          if (fence.marker === '`') backticks = Math.max(backticks, fence.length);
          else tildes = Math.max(tildes, fence.length);
        }
        for (const block of html) if (htmlBlockEndsIn(text, offset, end, block)) html.delete(block);
        if (htmlStart) {
          CONTAINERS.lastIndex = offset;
          CONTAINERS.test(text);
          const at = CONTAINERS.lastIndex;
          const block = htmlBlockAt(text, at);
          if (block && !htmlBlockEndsIn(text, at + block.from, end, block)) html.add(block);
        }
      }
    }
  }
  blocks.push({ source: text.slice(start), start });
  return blocks;
}

/**
 * A copy of a text that holds none of the text it was cut from. A block kept across the versions of
 * a streamed reply would otherwise keep alive the whole version it was cut from, one for each block.
 */
const detached = (text: string) => (` ${text}`).slice(1);

/** The index of the last block whose first line is whole: cutting again from it decides as before. */
function lastWholeStart(split: BlockSplit): number {
  const { text, blocks } = split;
  const last = blocks.length - 1;
  const start = blocks[last]!.start;
  return lineReader(text).end(start) < text.length ? last : Math.max(0, last - 1);
}

/**
 * The text cut again from an earlier version's split: only from that split's last cut whose line
 * was whole, when the text up to that line is unchanged. The blocks before it are kept, and so is a
 * later one that has not changed. Null when the text does not go on from that version.
 */
function resumedSplit(text: string, previous: BlockSplit): BlockSplit | null {
  if (previous.blocks.length <= 1) return null;
  const from = lastWholeStart(previous);
  const resumed = previous.blocks[from]!;
  const reader = lineReader(previous.text);
  reader.end(resumed.start);
  const checked = Math.min(reader.next(), previous.text.length);
  // The strings are compared as a whole: far cheaper than reading them by the character.
  if (from === 0 || text.length < checked || text.slice(0, checked) !== previous.text.slice(0, checked)) return null;
  const blocks = previous.blocks.slice(0, from);
  const tail = cut(text, resumed.start, true);
  tail.forEach((block, index) => {
    const at = from + index;
    const before = previous.blocks[at];
    const last = index === tail.length - 1;
    if (last) blocks.push(block);
    else if (before && at < previous.blocks.length - 1 && before.start === block.start && before.source === block.source) blocks.push(before);
    else blocks.push({ source: detached(block.source), start: block.start });
  });
  return { text, blocks, kept: from };
}

/**
 * The text's blocks, cut again from the first of the earlier versions' splits (`previous`) that it
 * goes on from, else cut whole.
 */
export function splitBlocks(text: string, previous: BlockSplit | readonly BlockSplit[] | null = null): BlockSplit {
  const earlier: readonly BlockSplit[] = previous === null ? [] : 'blocks' in previous ? [previous] : previous;
  for (const split of earlier) {
    const resumed = resumedSplit(text, split);
    if (resumed !== null) return resumed;
  }
  return { text, blocks: cut(text, 0, false), kept: 0 };
}

/** The blocks' texts in order, the whole text cut. */
export const splitMarkdownBlocks = (text: string): string[] => splitBlocks(text).blocks.map((block) => block.source);
