// A markdown text as read-only HTML: GitHub-flavoured markdown without raw HTML, links only to web
// addresses, images never loaded, code blocks with a copy button, tables that scroll by keyboard.
// The text is outside data, so it is never parsed on the page's thread: each block is parsed on the
// markdown thread, within a deadline, and drawn from the tree it sends back; until then, or when no
// tree comes (too deep, too slow, failed), the block is drawn as its text with the search's marks.
// A growing reply is cut into blocks and only the changed last one is parsed again. A long table's
// rows are parsed in chunks and drawn a chunk per task, a long reply draws its blocks in steps, and
// a long paragraph of plain text skips the parser and draws in pieces.
import type { Element, Root } from 'hast';
import { Fragment, useMemo, type ReactNode } from 'react';
import type { Components, ExtraProps } from 'react-markdown';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useLanguage } from '../../shell/use-language';
import { CopyButton, ErrorBoundary } from '../../shell/widgets';
import { ChunkedTable, tablePieceComponents } from './ChunkedTable';
import { drawTree } from './draw-tree';
import { hastText } from './hast-text';
import { LongPlainParagraph } from './LongPlainParagraph';
import { splitMarkdownBlocks } from './markdown-blocks';
import { tableChunks } from './table-chunks';
import { plainParagraph, STEP_CHARACTERS } from './text-steps';
import { useDrawingSteps } from './use-drawing-steps';
import { useParsedMarkdown } from './use-parsed-markdown';
import './markdown.css';

export interface MarkdownMessageProps {
  text: string;
  searchQuery?: string;
  compact?: boolean;
}

const WEB_ADDRESS = /^https?:\/\//i;

/** The text a code block's copy button copies: one trailing line break removed. */
export function codeBlockText(node: Element | undefined): string {
  const text = node ? hastText(node) : '';
  return text.endsWith('\n') ? text.slice(0, -1) : text;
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
            <CopyButton text={codeBlockText(node)} label={t('复制代码')} />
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
  /** Only here so that the block redraws when the language changes. */
  language: string;
}

/** A parsed tree drawn with the page's components. */
const TreeView = memoLocalised(function TreeView({ tree, searchQuery, compact, part = 'base' }: { tree: Root; searchQuery: string; compact: boolean; part?: Part; language: string }) {
  return drawTree(tree, searchQuery, (compact ? compactComponents : fullComponents)[part]);
});

/** A block drawn as its text, with the search's marks; `pending` while its tree may still come. */
function PlainBlock({ source, searchQuery, pending = false }: { source: string; searchQuery: string; pending?: boolean }) {
  return <LongPlainParagraph text={source} searchQuery={searchQuery} className="markdown-plain" pending={pending} />;
}

/** One parse of the source, drawn from its tree. */
export const MarkdownBlock = memoLocalised(function MarkdownBlock({ source, ...block }: BlockProps) {
  const { tree, pending } = useParsedMarkdown(source);
  if (!tree) return <PlainBlock source={source} searchQuery={block.searchQuery} pending={pending} />;
  return (
    <ErrorBoundary resetKey={source} fallback={() => <PlainBlock source={source} searchQuery={block.searchQuery} />}>
      <TreeView tree={tree} {...block} />
    </ErrorBoundary>
  );
});

const SafeBlock = memoLocalised(function SafeBlock(block: BlockProps) {
  const { source, searchQuery } = block;
  const table = useMemo(() => tableChunks(source), [source]);
  const long = useMemo(() => (!table && source.length > STEP_CHARACTERS ? plainParagraph(source) : null), [table, source]);
  // A long table's head is parsed as a table of its own, which gives its header row; its chunks of
  // body rows are parsed apart (ChunkedTable).
  const parsed = useParsedMarkdown(long !== null ? null : table ? table.head : source);
  if (long !== null) return <LongPlainParagraph text={long} searchQuery={searchQuery} />;
  if (!parsed.tree || (table && parsed.pending)) return <PlainBlock source={source} searchQuery={searchQuery} pending={parsed.pending} />;
  const plain = () => <PlainBlock source={source} searchQuery={searchQuery} />;
  return (
    <ErrorBoundary resetKey={source} fallback={plain}>
      {table ? (
        <>
          <ChunkedTable
            key={table.head}
            table={table}
            head={<TreeView tree={parsed.tree} searchQuery={searchQuery} compact={block.compact} language={block.language} part="head" />}
            searchQuery={searchQuery}
            components={(block.compact ? compactComponents : fullComponents).pieces}
          />
          {table.after === '' ? null : (
            <>
              {'\n'}
              <SafeBlock {...block} source={table.after} />
            </>
          )}
        </>
      ) : (
        <TreeView tree={parsed.tree} searchQuery={searchQuery} compact={block.compact} language={block.language} />
      )}
    </ErrorBoundary>
  );
});

export const MarkdownMessage = memoLocalised(function MarkdownMessage({ text, searchQuery = '', compact = false }: MarkdownMessageProps) {
  const language = useLanguage();
  const blocks = useMemo(() => splitMarkdownBlocks(text), [text]);
  const lengths = useMemo(() => blocks.map((source) => source.length), [blocks]);
  const drawn = useDrawingSteps(lengths);
  return (
    <div className="message-markdown" aria-busy={drawn < blocks.length || undefined}>
      {blocks.slice(0, drawn).map((source, index) => (
        // The line break a whole parse puts between two top-level blocks.
        <Fragment key={index}>
          {index > 0 ? '\n' : null}
          <SafeBlock source={source} searchQuery={searchQuery} compact={compact} language={language} />
        </Fragment>
      ))}
    </div>
  );
});
