// The find bar above the transcript: searches the selected conversation, counts the matching
// passages, steps through them and previews the active one.
import { ChevronDown, ChevronUp, Search, X } from 'lucide-react';
import { useEffect, useId, useLayoutEffect, useRef } from 'react';

import { t } from '../../shell/messages';
import { HighlightedText } from '../search/highlights';
import { type SearchHit, searchPlaceLabel, searchSnippet } from '../search/search-hits';
import { neighbourMatch } from './find-rules';
import { FIND_FOCUS_EVENT } from '../view/find-focus';

export interface FindBarProps {
  query: string;
  onQuery: (query: string) => void;
  matches: readonly SearchHit[];
  activeID: string | null;
  select: (match: SearchHit) => void;
  close: () => void;
}

export function FindBar({ query, onQuery, matches, activeID, select, close }: FindBarProps) {
  const inputRef = useRef<HTMLInputElement>(null);
  const remembered = useRef<HTMLElement | null>(null);
  const composing = useRef(false);
  const countID = useId();
  const activeIndex = matches.findIndex((match) => match.id === activeID);
  const active = activeIndex >= 0 ? matches[activeIndex]! : null;

  useLayoutEffect(() => {
    const focused = document.activeElement;
    remembered.current = focused instanceof HTMLElement ? focused : null;
    inputRef.current?.focus();
    inputRef.current?.select();
  }, []);
  useEffect(() => {
    const refocus = () => {
      inputRef.current?.focus();
      inputRef.current?.select();
    };
    document.addEventListener(FIND_FOCUS_EVENT, refocus);
    return () => document.removeEventListener(FIND_FOCUS_EVENT, refocus);
  }, []);

  const step = (direction: 1 | -1) => {
    const next = neighbourMatch(matches, activeID, direction);
    if (next) select(next);
  };
  const leave = () => {
    const back = remembered.current;
    if (back?.isConnected) back.focus({ preventScroll: true });
    close();
  };

  return (
    <section
      role="search"
      className="current-conversation-find"
      aria-label={t('在当前会话中查找')}
      onKeyDown={(event) => {
        if (event.key !== 'Escape' || composing.current || event.nativeEvent.isComposing || event.defaultPrevented) return;
        event.preventDefault();
        leave();
      }}
    >
      <div className="conversation-find-bar">
        <Search size={14} aria-hidden />
        <input
          ref={inputRef}
          type="search"
          maxLength={200}
          aria-label={t('在当前会话中查找')}
          aria-describedby={countID}
          placeholder={t('搜索当前会话内容…')}
          autoComplete="off"
          spellCheck={false}
          value={query}
          onChange={(event) => onQuery(event.target.value)}
          onCompositionStart={() => {
            composing.current = true;
          }}
          onCompositionEnd={() => {
            composing.current = false;
          }}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
            if (composing.current || event.nativeEvent.isComposing) return;
            event.preventDefault();
            step(event.shiftKey ? -1 : 1);
          }}
        />
        <span id={countID} className="conversation-find-count" aria-live="polite">
          {query.trim() ? t('{{current}} / {{total}} 个匹配片段', { current: activeIndex + 1, total: matches.length }) : t('输入文字搜索当前会话')}
        </span>
        <div className="conversation-find-actions">
          <button type="button" className="icon-button" aria-label={t('上一处匹配')} title={t('上一处匹配')} disabled={matches.length === 0} onClick={() => step(-1)}>
            <ChevronUp size={14} aria-hidden />
          </button>
          <button type="button" className="icon-button" aria-label={t('下一处匹配')} title={t('下一处匹配')} disabled={matches.length === 0} onClick={() => step(1)}>
            <ChevronDown size={14} aria-hidden />
          </button>
          <button type="button" className="icon-button" aria-label={t('退出匹配定位')} title={t('退出匹配定位')} onClick={leave}>
            <X size={14} aria-hidden />
          </button>
        </div>
      </div>
      {active ? (
        <p className="conversation-find-preview">
          <small>{searchPlaceLabel(active)}</small> <HighlightedText text={searchSnippet(active, 60)} query={query} />
        </p>
      ) : query.trim() && matches.length === 0 ? (
        <p className="conversation-find-preview">{t('当前会话没有匹配内容')}</p>
      ) : null}
    </section>
  );
}
