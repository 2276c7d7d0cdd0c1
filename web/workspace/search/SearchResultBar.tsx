// The bar over the transcript that steps through the search hits of the open conversation.
import { ChevronDown, ChevronUp, X } from 'lucide-react';

import { t } from '../../shell/messages';
import { HighlightedText } from './highlights';
import { type SearchHit, searchPlaceLabel, searchSnippet } from './search-hits';
import './search.css';

export interface SearchResultBarProps {
  query: string;
  matches: readonly SearchHit[];
  activeID: string;
  select: (id: string) => void;
  close: () => void;
}

export function SearchResultBar({ query, matches, activeID, select, close }: SearchResultBarProps) {
  const index = matches.findIndex((match) => match.id === activeID);
  if (index < 0) return null;
  const match = matches[index]!;
  const step = (by: number) => select(matches[(index + by + matches.length) % matches.length]!.id);
  const single = matches.length < 2;
  return (
    <section className="conversation-search-navigation" aria-label={t('会话内搜索结果')}>
      <div className="search-navigation-text" aria-live="polite">
        <strong>{t('{{current}} / {{total}} 个匹配片段', { current: index + 1, total: matches.length })}</strong>{' '}
        <span>{searchPlaceLabel(match)}</span>
        <p>
          <HighlightedText text={searchSnippet(match, 60)} query={query} />
        </p>
      </div>
      <button type="button" className="icon-button" aria-label={t('上一处匹配')} title={t('上一处匹配')} disabled={single} onClick={() => step(-1)}>
        <ChevronUp size={15} aria-hidden />
      </button>
      <button type="button" className="icon-button" aria-label={t('下一处匹配')} title={t('下一处匹配')} disabled={single} onClick={() => step(1)}>
        <ChevronDown size={15} aria-hidden />
      </button>
      <button type="button" className="icon-button" aria-label={t('退出匹配定位')} title={t('退出匹配定位')} onClick={close}>
        <X size={15} aria-hidden />
      </button>
    </section>
  );
}
