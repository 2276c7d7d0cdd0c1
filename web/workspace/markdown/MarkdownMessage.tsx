// A markdown text as read-only HTML: GitHub-flavoured markdown without raw HTML, links only to web
// addresses, images never loaded, code blocks with a copy button, tables that scroll by keyboard.
// The text is outside data, so it is never parsed on the page's thread: each block is parsed on the
// markdown thread, within a deadline, and drawn from the tree it sends back. Until then the block is
// drawn as its text with the search's marks; a tree too deep to draw, or one whose drawing fails, is
// drawn as what it reads as (no raw HTML, links and images by their rules); only a block with no
// tree in time stays its text.
// A growing reply is cut into blocks and only the changed last one is parsed again. A long reply is
// put in the page a group of blocks a step, what is in view first, only what comes near the view
// (BlockGroup), and what lies out of view costs no layout (markdown.css); a big tree, a long table
// and a long paragraph of plain text are drawn a piece a step. Every step goes through one drawing
// queue (drawing-queue.ts).
import type { Element, Root } from 'hast';
import { useCallback, useDeferredValue, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Components, ExtraProps } from 'react-markdown';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useLanguage } from '../../shell/use-language';
import { CopyButton, ErrorBoundary, type LaterText } from '../../shell/widgets';
import { blockPlan } from './block-plan';
import { ChunkedTable, tablePieceComponents } from './ChunkedTable';
import { hastText, isBlankText } from './hast-text';
import { LongPlainParagraph } from './LongPlainParagraph';
import { splitMarkdownBlocks } from './markdown-blocks';
import { markdownParser } from './markdown-parse-client';
import { BlockGroup } from './BlockGroup';
import { SteppedTree, wholeElement } from './SteppedTree';
import { estimatedLines, STEP_CHARACTERS } from './text-steps';
import { treeLeaves } from './tree-depth';
import { useParsedMarkdown } from './use-parsed-markdown';
import './markdown.css';

export interface MarkdownMessageProps {
  text: string;
  searchQuery?: string;
  compact?: boolean;
}

const WEB_ADDRESS = /^https?:\/\//i;

// This module is fetched ahead while the page is idle after its first screen: the markdown thread
// starts loading its parser then, so the first reply opened does not wait for it.
markdownParser().warm();

/**
 * The copy button's text of each code block, by its element: a long block drawn in pieces draws its
 * toolbar again at every piece, and its text is the length of the block. Such a block's text is
 * worked out only when its button is pressed (`copiedLater`), not in the step that draws its first
 * piece; whether it is blank is known then, by a walk that ends at its first visible character.
 */
const codeTexts = new WeakMap<Element, string>();
const laterCopies = new WeakMap<Element, LaterText>();

function copiedLater(node: Element): LaterText {
  let copy = laterCopies.get(node);
  if (!copy) {
    copy = { read: () => codeBlockText(node), blank: isBlankText(node) };
    laterCopies.set(node, copy);
  }
  return copy;
}

/** The text a code block's copy button copies: one trailing line break removed. */
export function codeBlockText(node: Element | undefined): string {
  if (!node) return '';
  let text = codeTexts.get(node);
  if (text === undefined) {
    text = hastText(node);
    if (text.endsWith('\n')) text = text.slice(0, -1);
    codeTexts.set(node, text);
  }
  return text;
}

/** What a code block's copy button copies: its text, or for a block drawn in pieces what gives it when pressed. */
function copyText(node: Element | undefined): string | LaterText {
  const whole = wholeElement(node);
  return whole && whole !== node ? copiedLater(whole) : codeBlockText(whole);
}

function components(compact: boolean): Components {
  return {
    a({ href, children }) {
      if (!compact && typeof href === 'string' && WEB_ADDRESS.test(href)) {
        return (
          <a href={href} target="_blank" rel="noopener noreferrer">
            {children}
          </a>
        );
      }
      return <span>{children}</span>;
    },
    img({ alt }) {
      return <span className="markdown-image-label">{alt || t('图片')}</span>;
    },
    pre({ children, node }: { children?: ReactNode } & ExtraProps) {
      const block = (
        <pre tabIndex={0} aria-label={t('代码')}>
          {children}
        </pre>
      );
      if (compact) return block;
      return (
        <div className="markdown-code">
          <div className="markdown-code-toolbar">
            <span>{t('代码')}</span>
            <CopyButton text={copyText(node)} label={t('复制代码')} />
          </div>
          {block}
        </div>
      );
    },
    table({ children }) {
      return (
        <div className="markdown-table" tabIndex={0} role="region" aria-label={t('表格')}>
          <table>{children}</table>
        </div>
      );
    },
  };
}

// A long table's head is parsed as a table of its own, which gives its header row; its chunks of
// body rows are parsed apart and drawn into the same table element (ChunkedTable).
const Contents = ({ children }: { children?: ReactNode }) => <>{children}</>;
const Nothing = () => null;

function componentSets(compact: boolean) {
  const base = components(compact);
  const pieces = tablePieceComponents(base);
  return { base, pieces, head: { ...pieces, table: Contents, tbody: Nothing } };
}

const fullComponents = componentSets(false);
const compactComponents = componentSets(true);
type Part = keyof typeof fullComponents;

interface BlockProps {
  source: string;
  searchQuery: string;
  compact: boolean;
  /** Whether its group is in view: its parse and drawing go first. */
  inView?: boolean;
  /** Only here so that the block redraws when the language changes. */
  language: string;
}

interface TreeProps {
  tree: Root;
  searchQuery: string;
  compact: boolean;
  part?: Part;
  inView?: boolean;
  language: string;
}

/** A parsed tree drawn with the page's components, a piece a step when it is big. */
const TreeView = memoLocalised(function TreeView({ tree, searchQuery, compact, part = 'base', inView }: TreeProps) {
  return <SteppedTree tree={tree} searchQuery={searchQuery} components={(compact ? compactComponents : fullComponents)[part]} inView={inView} />;
});

/** A block drawn as its text, with the search's marks; `pending` while its tree may still come. */
function PlainBlock({ source, searchQuery, pending = false }: { source: string; searchQuery: string; pending?: boolean }) {
  return <LongPlainParagraph text={source} searchQuery={searchQuery} className="markdown-plain" pending={pending} />;
}

/** The text of leaves (`treeLeaves`): an image by its label. */
function leafText(tree: Root): string {
  return treeLeaves([tree])
    .map((leaf) => (leaf.type === 'text' ? leaf.value : leaf.type === 'element' && leaf.tagName === 'img' ? String(leaf.properties.alt || t('图片')) : hastText(leaf)))
    .join('');
}

/**
 * A tree whose drawing failed, drawn as what it reads as: its text, its links and images by their
 * rules; should that fail too, its text alone. Never its source: raw HTML stays out.
 */
function TreeAsText({ tree, searchQuery, compact, language }: { tree: Root; searchQuery: string; compact: boolean; language: string }) {
  const flat = useMemo((): Root => ({ type: 'root', children: [{ type: 'element', tagName: 'p', properties: { className: ['markdown-plain'] }, children: treeLeaves([tree]) }] }), [tree]);
  return (
    <ErrorBoundary resetKey={flat} fallback={() => <PlainBlock source={leafText(tree)} searchQuery={searchQuery} />}>
      <TreeView tree={flat} searchQuery={searchQuery} compact={compact} language={language} />
    </ErrorBoundary>
  );
}

/** One parse of the source, drawn from its tree. */
export const MarkdownBlock = memoLocalised(function MarkdownBlock({ source, ...block }: BlockProps) {
  const { tree, pending } = useParsedMarkdown(source, block.inView);
  if (!tree) return <PlainBlock source={source} searchQuery={block.searchQuery} pending={pending} />;
  return (
    <ErrorBoundary resetKey={tree} fallback={() => <TreeAsText tree={tree} searchQuery={block.searchQuery} compact={block.compact} language={block.language} />}>
      <TreeView tree={tree} {...block} />
    </ErrorBoundary>
  );
});

const SafeBlock = memoLocalised(function SafeBlock(block: BlockProps) {
  const { source, searchQuery, compact, inView, language } = block;
  const { table, plain } = useMemo(() => blockPlan(source), [source]);
  // A long table's head is parsed as a table of its own, which gives its header row; its chunks of
  // body rows are parsed apart (ChunkedTable).
  // A long table's rows wait for its head to be drawn: the head goes first, as what is in view.
  const parsed = useParsedMarkdown(plain !== null ? null : table ? table.head : source, inView || table !== null);
  // A streamed table that grows long keeps the rows it has until its chunks are drawn.
  const wholeTable = useRef<Root | null>(null);
  if (plain !== null) return <LongPlainParagraph text={plain} searchQuery={searchQuery} />;
  const { tree, pending } = parsed;
  if (tree && !table && !pending) wholeTable.current = tree;
  if (table && (tree || pending)) {
    // A long table asks for its rows while its head is parsed. Until its first rows are drawn, it
    // shows the rows it had as a shorter table; without those, until its head is drawn, the text of
    // its first rows: the rest is drawn in windows once the head is there, and laying out all of
    // its text meanwhile would hold the page for longer than the head takes.
    const headDrawn = tree !== null && !pending;
    const shorter = wholeTable.current && <TreeView tree={wholeTable.current} searchQuery={searchQuery} compact={compact} language={language} />;
    const before = shorter || (headDrawn ? null : <PlainBlock source={`${table.head}\n${table.rows[0]!}`} searchQuery={searchQuery} pending />);
    return (
      <ErrorBoundary resetKey={tree} fallback={() => <PlainBlock source={source} searchQuery={searchQuery} />}>
        <ChunkedTable
          key={table.head}
          table={table}
          head={headDrawn ? <TreeView tree={tree} searchQuery={searchQuery} compact={compact} language={language} part="head" /> : null}
          before={before}
          searchQuery={searchQuery}
          inView={inView}
          components={(compact ? compactComponents : fullComponents).pieces}
        />
        {!headDrawn || table.after === '' ? null : (
          <>
            {'\n'}
            <SafeBlock {...block} source={table.after} />
          </>
        )}
      </ErrorBoundary>
    );
  }
  if (!tree) return <PlainBlock source={source} searchQuery={searchQuery} pending={pending} />;
  return (
    <ErrorBoundary resetKey={tree} fallback={() => <TreeAsText tree={tree} searchQuery={searchQuery} compact={compact} language={language} />}>
      <TreeView tree={tree} searchQuery={searchQuery} compact={compact} inView={inView} language={language} />
    </ErrorBoundary>
  );
});

/**
 * The most blocks a group holds. A group in view is drawn first as text, a component a block, in
 * one step, which bounds it; and every group is a component of its own, with its observers and its
 * room in the page, all put in the page in the task that opens the reply, which bounds their number.
 */
const GROUP_BLOCKS = 256;

/**
 * The blocks in groups, [first, end) indexes: those that start within the same drawing step's
 * characters of the text, at most `GROUP_BLOCKS` of them. A block's start never moves as a streamed
 * reply grows, so neither does its group.
 */
function blockGroups(blocks: readonly string[]): [number, number][] {
  const groups: [number, number][] = [];
  let offset = 0;
  let step = -1;
  blocks.forEach((source, index) => {
    const at = Math.floor(offset / STEP_CHARACTERS);
    const last = groups.at(-1);
    if (at !== step || !last || last[1] - last[0] >= GROUP_BLOCKS) groups.push([index, index + 1]);
    else last[1] = index + 1;
    step = at;
    offset += source.length;
  });
  return groups;
}

/**
 * Which groups are in the page, by their first block: a reply of one group at once, a longer one a
 * group a step (BlockGroup). A group once in the page stays, as a streamed reply grows.
 */
function useGroupsInPage(groups: [number, number][]): [ReadonlySet<number>, (first: number) => void] {
  const [inPage, setInPage] = useState<ReadonlySet<number>>(() => new Set(groups.length === 1 ? [0] : []));
  const put = useCallback((first: number) => setInPage((groupsIn) => (groupsIn.has(first) ? groupsIn : new Set(groupsIn).add(first))), []);
  return [inPage, put];
}

/** The groups a long reply draws when it first shows: its last, where a conversation opens. */
const FIRST_WINDOW_GROUPS = 2;

/**
 * The index of the first group drawn: a long reply first shows its last groups, in the task that
 * shows it (the press's, in a view transition), and the rest in a render of their own after it,
 * in slices; then all of them, as a streamed reply grows.
 */
function useFirstWindow(groups: readonly [number, number][]): number {
  const first = groups.length - FIRST_WINDOW_GROUPS;
  return useDeferredValue(0, first > 0 ? first : undefined);
}

export const MarkdownMessage = memoLocalised(function MarkdownMessage({ text, searchQuery = '', compact = false }: MarkdownMessageProps) {
  const language = useLanguage();
  const blocks = useMemo(() => splitMarkdownBlocks(text), [text]);
  const groups = useMemo(() => blockGroups(blocks), [blocks]);
  const [inPage, put] = useGroupsInPage(groups);
  const drawnFrom = useFirstWindow(groups);
  // Until they are drawn, the earlier groups keep the height they will hold out of view.
  const waitingLines = useMemo(() => {
    let lines = 0;
    for (const [first, end] of groups.slice(0, drawnFrom)) lines += estimatedLines(blocks.slice(first, end));
    return lines;
  }, [groups, blocks, drawnFrom]);
  const block = useCallback(
    (source: string, index: number, inView: boolean, query: string) => (
      <>
        {/* The line break a whole parse puts between two top-level blocks. */}
        {index > 0 ? '\n' : null}
        <SafeBlock source={source} searchQuery={query} compact={compact} inView={inView} language={language} />
      </>
    ),
    [compact, language],
  );
  const whole = useCallback(
    (tree: Root, inView: boolean, query: string, byBlock: () => ReactNode) => (
      // A fault in one block's drawing stays in that block: the group is drawn a block at a time.
      <ErrorBoundary resetKey={tree} fallback={byBlock}>
        <TreeView tree={tree} searchQuery={query} compact={compact} inView={inView} language={language} />
      </ErrorBoundary>
    ),
    [compact, language],
  );
  const long = groups.length > 1;
  return (
    <div className={long ? 'message-markdown markdown-long' : 'message-markdown'}>
      {drawnFrom > 0 ? <div className="markdown-group" data-markdown-pending="" aria-busy="true" style={{ height: `${waitingLines * 1.6}em` }} /> : null}
      {groups.slice(drawnFrom).map(([first, end]) => (
        <BlockGroup key={first} sources={blocks.slice(first, end)} first={first} inPage={inPage.has(first)} put={put} searchQuery={searchQuery} markInSteps={long} block={block} whole={whole} />
      ))}
    </div>
  );
});
