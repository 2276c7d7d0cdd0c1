// A markdown text as read-only HTML: GitHub-flavoured markdown without raw HTML, links only to web
// addresses, images never loaded, code blocks with a copy button, tables that scroll by keyboard.
// A growing reply is drawn block by block: finished blocks are memoised, so a streamed delta
// re-parses only the last one.
import type { Element, ElementContent } from 'hast';
import { Fragment, useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import ReactMarkdown, { type Components, type ExtraProps, type Options } from 'react-markdown';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useLanguage } from '../../shell/use-language';
import { CopyButton } from '../../shell/widgets';
import { gfmPlugins } from './gfm-extensions';
import { highlightPlugin, loadHighlighter, subscribeHighlighter } from './highlighter';
import { namesFenceLanguage, splitMarkdownBlocks } from './markdown-blocks';
import { searchHitsPlugin } from './search-hits-plugin';
import './markdown.css';

export interface MarkdownMessageProps {
  text: string;
  searchQuery?: string;
  compact?: boolean;
}

const WEB_ADDRESS = /^https?:\/\//i;

function textOf(node: ElementContent | Element): string {
  if (node.type === 'text') return node.value;
  if (node.type === 'element') return node.children.map(textOf).join('');
  return '';
}

/** The text a code block's copy button copies: one trailing line break removed. */
export function codeBlockText(node: Element | undefined): string {
  const text = node ? textOf(node) : '';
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

const fullComponents = components(false);
const compactComponents = components(true);

interface BlockProps {
  source: string;
  searchQuery: string;
  compact: boolean;
  highlighted: boolean;
  language: string;
}

// One parse. `highlighted` and `language` are only here so that the block redraws when the
// grammars arrive or the language changes.
export const MarkdownBlock = memoLocalised(function MarkdownBlock({ source, searchQuery, compact }: BlockProps) {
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
      components={compact ? compactComponents : fullComponents}
    >
      {source}
    </ReactMarkdown>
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
  return (
    <div className="message-markdown">
      {blocks.map(({ source, code }, index) => (
        // The line break a whole parse puts between two top-level blocks.
        <Fragment key={index}>
          {index > 0 ? '\n' : null}
          <MarkdownBlock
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
