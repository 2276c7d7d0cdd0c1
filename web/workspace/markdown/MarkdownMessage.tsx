// A markdown text as read-only HTML: GitHub-flavoured markdown without raw HTML, links only to web
// addresses, images never loaded, code blocks with a copy button, tables that scroll by keyboard
// (markdown-components.tsx).
// The text is outside data, so it is never parsed on the page's thread: each block is parsed on the
// markdown thread, within a deadline, and drawn from the tree it sends back. Until then the block is
// drawn as its text with the search's marks; a tree too deep to draw, or one whose drawing fails, is
// drawn as what it reads as (no raw HTML, links and images by their rules); only a block with no
// tree in time stays its text.
// A growing reply is cut into blocks and only the changed last one is parsed again; each block is
// read with what it takes from the rest of the text (definitions, footnote numbers), and the
// footnotes' section is drawn once after the last block (markdown-document.ts). A long reply is
// put in the page a group of blocks a step, what is in view first, only what comes near the view
// (BlockGroup), and what lies out of view costs no layout (markdown.css); a big tree, a long table,
// a long list and a long paragraph of plain text are drawn a piece a step. Every step goes through
// one drawing queue (drawing-queue.ts).
import type { Root } from 'hast';
import { useCallback, useEffect, useMemo, useRef, type ReactNode } from 'react';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useLanguage } from '../../shell/use-language';
import { ErrorBoundary } from '../../shell/widgets';
import { blockPlan, inContext, itemsRequest } from './block-plan';
import { ChunkedList } from './ChunkedList';
import { ChunkedTable } from './ChunkedTable';
import { TextRoom, useCutLater, WaitingGroups } from './cut-later';
import { hastText } from './hast-text';
import { LongPlainParagraph } from './LongPlainParagraph';
import { compactComponents, fullComponents, type Part } from './markdown-components';
import type { DocumentView, DrawnBlock } from './markdown-document';
import { markdownParser } from './markdown-parse-client';
import { contextKey, type ParseRequest } from './parse-request';
import { BlockGroup } from './BlockGroup';
import { FIRST_WINDOW_GROUPS, useBlockGroups, useFirstWindow, useGroupsInPage } from './block-groups';
import { SteppedTree } from './SteppedTree';
import { estimatedLines, STEP_CHARACTERS } from './text-steps';
import { treeLeaves } from './tree-depth';
import { drawnWhole } from './tree-pieces';
import { useMarkdownDocument } from './use-markdown-document';
import { useParsedMarkdown } from './use-parsed-markdown';
import './markdown.css';

export interface MarkdownMessageProps {
  text: string;
  searchQuery?: string;
  compact?: boolean;
}

// This module is fetched ahead while the page is idle after its first screen: the markdown thread
// starts loading its parser then, so the first reply opened does not wait for it.
markdownParser().warm();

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
const TreeView = memoLocalised(function TreeView({ tree, searchQuery, compact, part = 'base', inView, language }: TreeProps) {
  return <SteppedTree tree={tree} searchQuery={searchQuery} components={(compact ? compactComponents : fullComponents)[part]} inView={inView} language={language} />;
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
  const request = useMemo((): ParseRequest => ({ kind: 'block', source }), [source]);
  const { tree, pending } = useParsedMarkdown(request, block.inView);
  if (!tree) return <PlainBlock source={source} searchQuery={block.searchQuery} pending={pending} />;
  return (
    <ErrorBoundary resetKey={tree} fallback={() => <TreeAsText tree={tree} searchQuery={block.searchQuery} compact={block.compact} language={block.language} />}>
      <TreeView tree={tree} {...block} />
    </ErrorBoundary>
  );
});

interface TextProps {
  searchQuery: string;
  compact: boolean;
  language: string;
}

/** A part of a block drawn as what its tree reads as (`TreeAsText`), or its source while it has no tree. */
function RequestAsText({ request, source, ...text }: TextProps & { request: ParseRequest; source: string }) {
  const { tree, pending } = useParsedMarkdown(request);
  if (!tree) return <PlainBlock source={source} searchQuery={text.searchQuery} pending={pending} />;
  return <TreeAsText tree={tree} {...text} />;
}

/**
 * A long table or list whose drawing failed: its head and each chunk drawn as what its tree reads
 * as, a chunk with no tree in time as its source. Never the whole source: raw HTML stays out.
 */
function ChunksAsText({ block, ...text }: TextProps & { block: DrawnBlock }) {
  const parts = useMemo(() => {
    const { table, list } = blockPlan(block);
    if (list) return list.runs.map((items, index) => ({ source: items, request: itemsRequest(list, index, block.context) }));
    const head = inContext<ParseRequest>({ kind: 'block', source: table!.head }, block.context);
    return [{ source: table!.head, request: head }, ...table!.rows.map((rows) => ({ source: rows, request: inContext<ParseRequest>({ kind: 'rows', head: table!.head, rows }, block.context) }))];
  }, [block]);
  return (
    <>
      {parts.map(({ source, request }, index) => (
        <RequestAsText key={index} request={request} source={source} {...text} />
      ))}
    </>
  );
}

interface SafeBlockProps extends Omit<BlockProps, 'source'> {
  block: DrawnBlock;
}

/**
 * The blocks that being in view changes nothing for: they draw no tree, or their tree is here and
 * was drawn whole. A group scrolling in or out of view leaves them alone; in a long reply that is
 * nearly every block of the group, each drawn again for nothing.
 */
const drawnWithoutView = new WeakSet<DrawnBlock>();

const sameSafeBlock = (before: SafeBlockProps, after: SafeBlockProps) =>
  before.block === after.block &&
  before.searchQuery === after.searchQuery &&
  before.compact === after.compact &&
  before.language === after.language &&
  (before.inView === after.inView || drawnWithoutView.has(after.block));

const SafeBlock = memoLocalised(function SafeBlock(props: SafeBlockProps) {
  const { block, searchQuery, compact, inView, language } = props;
  const { table, list, plain } = blockPlan(block);
  // A long table's head is parsed as a table of its own, which gives its header row; its chunks of
  // body rows are parsed apart (ChunkedTable). A long list's runs of items are parsed apart (ChunkedList).
  // A long table's rows wait for its head to be drawn: the head goes first, as what is in view.
  const request = useMemo(
    () => (block.waiting || block.empty || plain !== null || list ? null : inContext<ParseRequest>({ kind: 'block', source: table ? table.head : block.source }, block.context)),
    [block, table, list, plain],
  );
  const parsed = useParsedMarkdown(request, inView || table !== null);
  const viewFree = !table && !list && (request === null || (!parsed.pending && (parsed.tree === null || drawnWhole(parsed.tree))));
  useEffect(() => {
    if (viewFree) drawnWithoutView.add(block);
  }, [viewFree, block]);
  const after = useMemo((): DrawnBlock | null => (table && table.after !== '' ? { ...block, source: table.after } : null), [block, table]);
  // A streamed table or list that grows long keeps the rows or items it has until its chunks are
  // drawn: the tree of the text it goes on from.
  const wholeTree = useRef<{ source: string; tree: Root } | null>(null);
  if (block.empty) return null;
  if (block.waiting) return <PlainBlock source={block.source} searchQuery={searchQuery} pending />;
  if (plain !== null) return <LongPlainParagraph text={plain} searchQuery={searchQuery} />;
  const { tree, pending } = parsed;
  if (tree && !table && !list && !pending) wholeTree.current = { source: block.source, tree };
  const before = wholeTree.current;
  const shorter = before && block.source.startsWith(before.source) && <TreeView tree={before.tree} searchQuery={searchQuery} compact={compact} language={language} />;
  const asText = () => <ChunksAsText block={block} searchQuery={searchQuery} compact={compact} language={language} />;
  const sets = compact ? compactComponents : fullComponents;
  if (list) {
    return (
      <ErrorBoundary resetKey={block} fallback={asText}>
        <ChunkedList
          key={`${list.start}\0${list.loose}\0${contextKey(block.context)}`}
          list={list}
          context={block.context}
          before={shorter}
          searchQuery={searchQuery}
          inView={inView}
          components={sets.base}
        />
      </ErrorBoundary>
    );
  }
  if (table && (tree || pending)) {
    // A long table asks for its rows while its head is parsed. Until its first rows are drawn, it
    // shows the rows it had as a shorter table; without those, until its head is drawn, the text of
    // its first rows: the rest is drawn in windows once the head is there, and laying out all of
    // its text meanwhile would hold the page for longer than the head takes.
    const headDrawn = tree !== null && !pending;
    const before = shorter || (headDrawn ? null : <PlainBlock source={`${table.head}\n${table.rows[0]!}`} searchQuery={searchQuery} pending />);
    return (
      <>
        <ErrorBoundary resetKey={tree} fallback={asText}>
          <ChunkedTable
            key={`${table.head}\0${contextKey(block.context)}`}
            table={table}
            context={block.context}
            head={headDrawn ? <TreeView tree={tree} searchQuery={searchQuery} compact={compact} language={language} part="head" /> : null}
            before={before}
            searchQuery={searchQuery}
            inView={inView}
            components={sets.pieces}
          />
        </ErrorBoundary>
        {!headDrawn || !after ? null : (
          <>
            {'\n'}
            <SafeBlock {...props} block={after} />
          </>
        )}
      </>
    );
  }
  if (!tree) return <PlainBlock source={block.source} searchQuery={searchQuery} pending={pending} />;
  return (
    <ErrorBoundary resetKey={tree} fallback={() => <TreeAsText tree={tree} searchQuery={searchQuery} compact={compact} language={language} />}>
      <TreeView tree={tree} searchQuery={searchQuery} compact={compact} inView={inView} language={language} />
    </ErrorBoundary>
  );
}, sameSafeBlock);

/**
 * The footnotes' section of a text cut into blocks, after its last block (markdown-document.ts);
 * while the blocks' calls are read, or its own parse is out, it is pending. Should its parse fail,
 * the definitions' blocks are drawn as their text, which holds the footnotes.
 */
type FootnotesRequest = Extract<ParseRequest, { kind: 'footnotes' }>;

function FootnotesSection({ request, waiting, ...text }: TextProps & { request: FootnotesRequest | null; waiting: boolean }) {
  const { tree, pending } = useParsedMarkdown(request);
  if (waiting || (request && pending)) return <template data-markdown-pending="" />;
  if (!request || tree?.children.length === 0) return null;
  return (
    <>
      {'\n'}
      {tree ? (
        <ErrorBoundary resetKey={tree} fallback={() => <TreeAsText tree={tree} {...text} />}>
          <TreeView tree={tree} {...text} />
        </ErrorBoundary>
      ) : (
        <PlainBlock source={request.sources} searchQuery={text.searchQuery} />
      )}
    </>
  );
}


export const MarkdownMessage = memoLocalised(function MarkdownMessage(props: MarkdownMessageProps) {
  // A reply longer than its first window is cut into blocks after the render that shows it.
  return useCutLater(props.text, FIRST_WINDOW_GROUPS * STEP_CHARACTERS) ? <TextRoom text={props.text} /> : <CutMessage {...props} />;
});

function CutMessage({ text, searchQuery = '', compact = false }: MarkdownMessageProps) {
  const document = useMarkdownDocument(text);
  // A text that is not a version of the one drawn is drawn anew: nothing drawn for that one stays.
  return <DrawnText key={document.lineage} text={text} document={document} searchQuery={searchQuery} compact={compact} />;
}

function DrawnText({ text, document, searchQuery, compact }: Required<MarkdownMessageProps> & { document: DocumentView }) {
  const language = useLanguage();
  const groups = useBlockGroups(document.blocks);
  const { inPage, put, away } = useGroupsInPage(groups, text);
  const drawnFrom = useFirstWindow(groups);
  // Until they are drawn, the earlier groups keep the height they will hold out of view.
  const waitingLines = useMemo(() => {
    let lines = 0;
    for (const group of groups.slice(0, drawnFrom)) lines += estimatedLines(group.blocks.map(({ source }) => source));
    return lines;
  }, [groups, drawnFrom]);
  const block = useCallback(
    (drawn: DrawnBlock, index: number, inView: boolean, query: string) => (
      <>
        {/* The line break a whole parse puts between two top-level blocks. */}
        {index > 0 && drawn.joined !== false ? '\n' : null}
        <SafeBlock block={drawn} searchQuery={query} compact={compact} inView={inView} language={language} />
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
      {drawnFrom > 0 ? <WaitingGroups lines={waitingLines} /> : null}
      {groups.slice(drawnFrom).map((group) => (
        <BlockGroup key={group.first} blocks={group.blocks} first={group.first} inPage={inPage.has(group.first)} put={put} away={away} searchQuery={searchQuery} markInSteps={long} block={block} whole={whole} />
      ))}
      <FootnotesSection request={document.footnotes} waiting={document.footnotesWaiting} searchQuery={searchQuery} compact={compact} language={language} />
    </div>
  );
}
