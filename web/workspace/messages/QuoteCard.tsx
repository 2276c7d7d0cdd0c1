// A quoted passage: in the composer (removable) and above a user message that carried a quote.
import { X } from 'lucide-react';
import { useEffect, useState } from 'react';

import { t } from '../../shell/messages';
import type { MessageQuote } from '../drafts/draft-model';
import { MarkdownMessage } from '../markdown/LazyMarkdownMessage';
import { HighlightedText } from '../search/highlights';

export interface QuoteCardProps {
  quote: MessageQuote;
  remove?: () => void;
  disabled?: boolean;
  searchQuery?: string;
}

const LONG_QUOTE_CHARACTERS = 160;
const LONG_QUOTE_LINES = 3;

export function isLongQuote(text: string): boolean {
  return text.length > LONG_QUOTE_CHARACTERS || text.split('\n').length > LONG_QUOTE_LINES;
}

export function QuoteCard({ quote, remove, disabled = false, searchQuery = '' }: QuoteCardProps) {
  const [expanded, setExpanded] = useState(false);
  useEffect(() => setExpanded(false), [quote.text, quote.author]);
  const long = isLongQuote(quote.text);
  const open = expanded || searchQuery !== '';
  const name = quote.author === 'assistant' ? 'Tarnwey' : t('你');
  return (
    <aside className={`message-quote-card${remove ? ' composer-quote' : ''}`} aria-label={remove ? t('待发送的引用') : t('引用内容')}>
      <header>
        <strong>{t('引用 {{name}}', { name })}</strong>
        {long ? (
          <button type="button" className="text-button" aria-expanded={expanded} onClick={() => setExpanded((value) => !value)}>
            {expanded ? t('收起') : t('查看全文')}
          </button>
        ) : null}
        {remove ? (
          <button type="button" className="icon-button" aria-label={t('移除引用')} disabled={disabled} onClick={remove}>
            <X size={12} aria-hidden />
          </button>
        ) : null}
      </header>
      <div className={`message-quote-content${open ? ' expanded' : long ? ' collapsed' : ''}`}>
        {quote.author === 'assistant' ? <MarkdownMessage text={quote.text} searchQuery={searchQuery} compact /> : <HighlightedText text={quote.text} query={searchQuery} />}
      </div>
    </aside>
  );
}
