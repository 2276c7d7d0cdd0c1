// What reaches across a text's blocks: a definition (of a link reference or a footnote) written in
// one block and used in another, and the numbers of footnotes, which count their calls through the
// whole text. The markdown thread reads the definitions once, each block that may hold one; each
// block then gets, as its context, the definitions its labels may name and the footnotes called
// before it (parse-request.ts), so that its parse draws what one parse of the whole text draws
// there. The footnotes' section is drawn once, after the last block. A block whose context waits
// for the thread is drawn as its text meanwhile.
//
// Which definitions a block may use goes by the first words of its labels (reference-words.ts); the
// thread alone says what a definition or a call is. Only the blocks whose words name a definition
// are looked at again when the definitions change; a streamed text is looked at from its kept
// blocks on.
import { readFacts, type DefinitionFacts, type LinkDefinition } from './document-facts';
import type { BlockSplit, MarkdownBlock } from './markdown-blocks';
import { requestKey, type ParseContext, type ParseRequest, type ParsedTree } from './parse-request';
import { referenceWords, type ReferenceWords } from './reference-words';

/** A block as it is drawn: its text, and what it takes from the rest of the text. */
export interface DrawnBlock extends MarkdownBlock {
  /** The definitions and footnote numbers it takes from the rest of the text. */
  readonly context?: ParseContext;
  /** Whether what it takes is not known yet: it is drawn as its text meanwhile. */
  readonly waiting?: boolean;
  /**
   * False when no line break goes before it, where one parse of the whole text puts none: before a
   * block that holds only definitions (it draws nothing), and before the first block that draws
   * something after such blocks.
   */
  readonly joined?: false;
  /** Whether it holds nothing but definitions: it draws nothing, and is not parsed to be drawn. */
  readonly empty?: true;
}

export interface DocumentView {
  blocks: readonly DrawnBlock[];
  /** The footnotes' section, drawn after the last block; null when there is none. */
  footnotes: Extract<ParseRequest, { kind: 'footnotes' }> | null;
  /** Whether the footnotes' section waits for what the blocks call. */
  footnotesWaiting: boolean;
  /** What the thread is asked about the blocks and has not answered. */
  asks: ParseRequest[];
}

const wordsOf = new WeakMap<MarkdownBlock, ReferenceWords>();

function blockWords(block: MarkdownBlock): ReferenceWords {
  let words = wordsOf.get(block);
  if (!words) {
    words = referenceWords(block.source);
    wordsOf.set(block, words);
  }
  return words;
}

/** Answers the thread gave (or keeps), undefined while none is here. */
export type KnownAnswer = (request: ParseRequest) => ParsedTree | undefined;

/** A definition's line, and the block it stands in. */
interface Defined {
  line: string;
  at: number;
}

interface Definitions {
  /** The lines that define what each word may name: links, and footnotes (their text left out). */
  links: Map<string, Defined[]>;
  footnotes: Map<string, Defined[]>;
  /** Words that blocks whose definitions are not known yet may define. */
  unknown: Set<string>;
  /** The blocks holding footnote definitions. */
  footnoteBlocks: number[];
  /** The blocks holding nothing but definitions. */
  empty: Set<number>;
}

/**
 * Put after footnote definitions given to a block: a line that ends them, so that the block's first
 * lines, indented, are not read as more of a footnote. It defines a label no text names.
 */
const FOOTNOTES_END = '[\uE000]: -';

/**
 * A text's blocks as they are drawn, worked out again for each version of the text from the blocks
 * it keeps on. One for each drawn text.
 */
export class MarkdownDocument {
  private split: BlockSplit | null = null;
  /** The blocks that hold labels, and those that may hold definitions, by index. */
  private worded: number[] = [];
  private candidates: number[] = [];
  /**
   * The definitions last known of the block at each index, with its text: they stand in for a new
   * version of it that goes on from that text while it is read.
   */
  private readonly lastKnown = new Map<number, { source: string; facts: DefinitionFacts }>();
  private readonly drawn = new WeakMap<MarkdownBlock, { key: string; block: DrawnBlock }>();

  view(split: BlockSplit, known: KnownAnswer): DocumentView {
    this.follow(split);
    const { blocks } = split;
    if (blocks.length <= 1 || this.candidates.length === 0) return { blocks, footnotes: null, footnotesWaiting: false, asks: [] };
    const asks: ParseRequest[] = [];
    const ask = (request: ParseRequest) => {
      const answer = known(request);
      if (answer === undefined) asks.push(request);
      return answer;
    };
    const definitions = this.definitions(blocks, ask);
    const drawn = blocks.slice();
    // The footnotes called so far, in order, and each one's number.
    const calls: string[] = [];
    const numbers = new Map<string, number>();
    let callsKnown = true;
    let calling = false;
    let leading = 0;
    while (leading < blocks.length && definitions.empty.has(leading)) leading += 1;
    const joined = (index: number) => !definitions.empty.has(index) && (index !== leading || leading === 0);
    for (const index of this.worded) {
      const block = blocks[index]!;
      if (definitions.empty.has(index)) {
        drawn[index] = this.drawnBlock(block, { empty: true });
        continue;
      }
      const { used } = blockWords(block);
      const links = new Set<string>();
      const footnotes = new Set<string>();
      let waiting = false;
      const called: string[] = [];
      // A block's own definitions are in its text already.
      for (const word of used) {
        if (definitions.unknown.has(word)) waiting = true;
        for (const { line, at } of definitions.links.get(word) ?? []) if (at !== index) links.add(line);
        for (const { line, at } of definitions.footnotes.get(word) ?? []) {
          if (at !== index) footnotes.add(line);
          called.push(word.slice(1));
        }
      }
      if (links.size === 0 && called.length === 0 && !waiting) {
        if (!joined(index)) drawn[index] = this.drawnBlock(block, { joined: false });
        continue;
      }
      const context: ParseContext = { definitions: [...links, ...footnotes, ...(footnotes.size > 0 ? [FOOTNOTES_END] : [])].join('\n') };
      if (called.length > 0) {
        calling = true;
        waiting ||= !callsKnown;
        context.footnotes = { before: numbers.size, numbers: called.filter((id) => numbers.has(id)).map((id) => [id, numbers.get(id)!]) };
        const blockCalls = waiting ? undefined : this.calls(block, context.definitions, ask);
        if (blockCalls) {
          for (const id of blockCalls) {
            calls.push(id);
            if (!numbers.has(id)) numbers.set(id, numbers.size + 1);
          }
        } else callsKnown = false;
      }
      drawn[index] = this.drawnBlock(block, { ...(waiting ? { waiting } : { context }), ...(joined(index) ? {} : { joined: false }) });
    }
    if (leading > 0 && leading < blocks.length && drawn[leading] === blocks[leading]) drawn[leading] = this.drawnBlock(blocks[leading]!, { joined: false });
    return { blocks: drawn, ...this.footnotes(blocks, definitions, calling ? (callsKnown ? calls : null) : []), asks };
  }

  /** Takes the new split's blocks from those it kept on: the same objects as before. */
  private follow(split: BlockSplit) {
    if (split === this.split) return;
    const before = this.split?.blocks ?? [];
    let kept = 0;
    while (kept < before.length && kept < split.blocks.length && before[kept] === split.blocks[kept]) kept += 1;
    while (this.worded.length > 0 && this.worded.at(-1)! >= kept) this.worded.pop();
    while (this.candidates.length > 0 && this.candidates.at(-1)! >= kept) this.candidates.pop();
    for (const index of this.lastKnown.keys()) if (index >= split.blocks.length) this.lastKnown.delete(index);
    for (let index = kept; index < split.blocks.length; index += 1) {
      const block = split.blocks[index]!;
      // Most blocks hold no label at all.
      if (!block.source.includes('[')) continue;
      const { used, defined } = blockWords(block);
      if (used.size > 0) this.worded.push(index);
      if (defined.length > 0) this.candidates.push(index);
    }
    this.split = split;
  }

  /** The definitions a block holds, once the thread has read them; a block's text never changes. */
  private readonly read = new WeakMap<MarkdownBlock, DefinitionFacts>();
  /** The footnotes a block calls, with the definitions it was read after. */
  private readonly called = new WeakMap<MarkdownBlock, { definitions: string; calls: string[] }>();

  /** The definitions the blocks hold, as far as the thread has read them. */
  private definitions(blocks: readonly MarkdownBlock[], ask: (request: ParseRequest) => ParsedTree | undefined): Definitions {
    const links = new Map<string, Defined[]>();
    const footnotes = new Map<string, Defined[]>();
    const ids = new Set<string>();
    const unknown = new Set<string>();
    const footnoteBlocks: number[] = [];
    const empty = new Set<number>();
    const define = (into: Map<string, Defined[]>, key: string, { word, line }: LinkDefinition, at: number) => {
      // The first definition of a label is the one it names.
      if (ids.has(key)) return;
      ids.add(key);
      const lines = into.get(word);
      if (lines) lines.push({ line, at });
      else into.set(word, [{ line, at }]);
    };
    for (const index of this.candidates) {
      const block = blocks[index]!;
      let facts = this.read.get(block);
      if (!facts) {
        const answer = ask({ kind: 'definitions', source: block.source });
        if (answer !== undefined) {
          facts = readFacts(answer)?.definitions ?? { links: [], footnotes: [], empty: false };
          this.read.set(block, facts);
        }
      }
      if (facts) {
        if (this.lastKnown.get(index)?.facts !== facts) this.lastKnown.set(index, { source: block.source, facts });
      } else {
        const known = this.lastKnown.get(index);
        if (known && block.source.startsWith(known.source)) facts = known.facts;
      }
      if (!facts) {
        for (const word of blockWords(block).defined) unknown.add(word);
        continue;
      }
      if (facts.footnotes.length > 0) footnoteBlocks.push(index);
      if (facts.empty) empty.add(index);
      for (const link of facts.links) define(links, `l${link.id}`, link, index);
      for (const footnote of facts.footnotes) define(footnotes, `f${footnote.id}`, footnote, index);
    }
    return { links, footnotes, unknown, footnoteBlocks, empty };
  }

  /** The footnotes the block calls, read after `definitions`; undefined while the thread has not said. */
  private calls(block: MarkdownBlock, definitions: string, ask: (request: ParseRequest) => ParsedTree | undefined): string[] | undefined {
    const before = this.called.get(block);
    if (before?.definitions === definitions) return before.calls;
    const answer = ask({ kind: 'calls', source: block.source, context: { definitions } });
    if (answer === undefined) return undefined;
    const calls = readFacts(answer)?.calls ?? [];
    this.called.set(block, { definitions, calls });
    return calls;
  }

  /** The footnotes' section for the calls in order (null while some are not known). */
  private footnotes(blocks: readonly MarkdownBlock[], definitions: Definitions, calls: string[] | null): Pick<DocumentView, 'footnotes' | 'footnotesWaiting'> {
    if (calls === null) return { footnotes: null, footnotesWaiting: true };
    if (calls.length === 0 || definitions.footnoteBlocks.length === 0) return { footnotes: null, footnotesWaiting: false };
    const lines = new Set<string>();
    const sources: string[] = [];
    for (const index of definitions.footnoteBlocks) {
      const block = blocks[index]!;
      sources.push(block.source);
      for (const word of blockWords(block).used) for (const { line } of definitions.links.get(word) ?? []) lines.add(line);
    }
    return { footnotes: { kind: 'footnotes', sources: sources.join('\n\n'), calls, context: { definitions: [...lines].join('\n') } }, footnotesWaiting: false };
  }

  /** The block drawn as told: the same object while what it is told stays the same. */
  private drawnBlock(block: MarkdownBlock, told: Pick<DrawnBlock, 'context' | 'waiting' | 'joined' | 'empty'>): DrawnBlock {
    const { context, waiting = false, joined = true, empty = false } = told;
    const key = `${waiting}\0${joined}\0${empty}\0${requestKey({ kind: 'block', source: '', context })}`;
    const before = this.drawn.get(block);
    if (before?.key === key) return before.block;
    const drawn: DrawnBlock = { source: block.source, start: block.start, ...told, ...(empty ? { joined: false } : {}) };
    this.drawn.set(block, { key, block: drawn });
    return drawn;
  }
}
