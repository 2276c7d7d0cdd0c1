// A markdown text as read-only HTML: GitHub-flavoured markdown without raw HTML, links only to web
// addresses, images never loaded, code blocks with a copy button, tables that scroll by keyboard.
// A growing reply is drawn block by block: finished blocks are memoised, so a streamed delta
// re-parses only the last one. The text is outside data: a block that nests too deep for the
// parser is drawn as plain text, a block whose drawing fails falls back to its text, and a long
// table is parsed off the page's thread and draws its rows a chunk per task. A long reply draws its
// blocks in steps, and a long paragraph of plain text skips the parser and draws in pieces.
import type { Element } from 'hast';
import { Fragment, useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import ReactMarkdown, { type Components, type ExtraProps, type Options } from 'react-markdown';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useLanguage } from '../../shell/use-language';
import { CopyButton, ErrorBoundary } from '../../shell/widgets';
import { HighlightedText } from '../search/highlights';
import { ChunkedTable, tablePieceComponents } from './ChunkedTable';
import { gfmPlugins } from './gfm-extensions';
import { hastText } from './hast-text';
import { highlightPlugin, loadHighlighter, subscribeHighlighter } from './highlighter';
import { LongPlainParagraph } from './LongPlainParagraph';
import { namesFenceLanguage } from './block-grammar';
import { splitMarkdownBlocks } from './markdown-blocks';
import { nestsTooDeep } from './markdown-nesting';
import { searchHitsPlugin } from './search-hits-plugin';
import { tableChunks } from './table-chunks';
import { plainParagraph, STEP_CHARACTERS } from './text-steps';
import { useDrawingSteps } from './use-drawing-steps';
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
  highlighted: boolean;
  language: string;
}

// One parse. `highlighted` and `language` are only here so that the block redraws when the
// grammars arrive or the language changes.
export const MarkdownBlock = memoLocalised(function MarkdownBlock({ source, searchQuery, compact, part = 'base' }: BlockProps & { part?: Part }) {
  const highlight = highlightPlugin();
  const rehypePlugins: Options['rehypePlugins'] = [
    ...(highlight ? [highlight] : []),
    [searchHitsPlugin, { query: searchQuery }],
  ];
  return (
    <ReactMarkdown
      skipHtml
      remarkPlugins={gfmPlugins}
      rehypePlugins={rehypePlugins}
      components={(compact ? compactComponents : fullComponents)[part]}
    >
      {source}
    </ReactMarkdown>
  );
});

/** A block drawn as its text, with the search's marks. */
function PlainBlock({ source, searchQuery }: { source: string; searchQuery: string }) {
  return (
    <p className="markdown-plain">
      <HighlightedText text={source} query={searchQuery} />
    </p>
  );
}

const SafeBlock = memoLocalised(function SafeBlock(block: BlockProps) {
  const { source, searchQuery } = block;
  // A long table's rows are checked where they are parsed, off the page's thread.
  const table = useMemo(() => tableChunks(source), [source]);
  const deep = useMemo(() => nestsTooDeep(table ? table.head : source), [source, table]);
  const long = useMemo(() => (!deep && source.length > STEP_CHARACTERS ? plainParagraph(source) : null), [deep, source]);
  const plain = () => <PlainBlock source={source} searchQuery={searchQuery} />;
  if (deep) return plain();
  if (long !== null) return <LongPlainParagraph text={long} searchQuery={searchQuery} />;
  return (
    <ErrorBoundary resetKey={source} fallback={plain}>
      {table ? (
        <>
          <ChunkedTable
            key={table.head}
            table={table}
            head={<MarkdownBlock {...block} source={table.head} part="head" />}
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
        <MarkdownBlock {...block} />
      )}
    </ErrorBoundary>
  );
});

const highlighterReady = () => highlightPlugin() !== null;

export const MarkdownMessage = memoLocalised(function MarkdownMessage({ text, searchQuery = '', compact = false }: MarkdownMessageProps) {
  const language = useLanguage();
  const highlighted = useSyncExternalStore(subscribeHighlighter, highlighterReady, highlighterReady);
  const needsGrammars = !highlighted && namesFenceLanguage(text);
  useEffect(() => {
    if (needsGrammars) void loadHighlighter();
  }, [needsGrammars]);
  // Only a block with a named fence changes when the grammars arrive, so only such a block redraws.
  const blocks = useMemo(() => splitMarkdownBlocks(text).map((source) => ({ source, code: namesFenceLanguage(source) })), [text]);
  const lengths = useMemo(() => blocks.map(({ source }) => source.length), [blocks]);
  const drawn = useDrawingSteps(lengths);
  return (
    <div className="message-markdown">
      {blocks.slice(0, drawn).map(({ source, code }, index) => (
        // The line break a whole parse puts between two top-level blocks.
        <Fragment key={index}>
          {index > 0 ? '\n' : null}
          <SafeBlock
            source={source}
            searchQuery={searchQuery}
            compact={compact}
            highlighted={highlighted && code}
            language={language}
          />
        </Fragment>
      ))}
    </div>
  );
});
