// How a markdown tree's elements are drawn on the page: links only to web addresses, images by
// their labels, code blocks with a copy button, tables that scroll by keyboard; in full and compact
// sets, each also for a long table's pieces and head (ChunkedTable).
import type { Element } from 'hast';
import type { ReactNode } from 'react';
import type { Components, ExtraProps } from 'react-markdown';

import { t } from '../../shell/messages';
import { CopyButton, type LaterText } from '../../shell/widgets';
import { tablePieceComponents } from './ChunkedTable';
import { hastText, isBlankText } from './hast-text';
import { wholeElement } from './SteppedTree';

const WEB_ADDRESS = /^https?:\/\//i;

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

export const fullComponents = componentSets(false);
export const compactComponents = componentSets(true);
export type Part = keyof typeof fullComponents;
