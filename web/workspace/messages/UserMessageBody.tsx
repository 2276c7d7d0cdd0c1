// A user's message as written: the quote it carried, its context badges and its text, with the
// search marks.
import { BookOpen, FileText, Sparkles } from 'lucide-react';
import { useMemo } from 'react';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { parseMessageText } from '../drafts/composed-text';
import { HighlightedText } from '../search/highlights';
import { QuoteCard } from './QuoteCard';

const BADGE_ICONS = { file: FileText, skill: Sparkles, memory: BookOpen } as const;

export const UserMessageBody = memoLocalised(function UserMessageBody({ text, searchQuery = '' }: { text: string; searchQuery?: string }) {
  const parsed = useMemo(() => parseMessageText(text), [text]);
  return (
    <div className="user-message-body">
      {parsed.quote ? <QuoteCard quote={parsed.quote} searchQuery={searchQuery} /> : null}
      {parsed.badges.length > 0 ? (
        <div className="message-context-badges" aria-label={t('关联上下文')}>
          {parsed.badges.map((badge, index) => {
            const Icon = BADGE_ICONS[badge.kind];
            return (
              <span key={`${badge.kind}:${badge.label}:${index}`} className={`message-context-badge is-${badge.kind}`} title={t(badge.detail)}>
                <Icon size={12} aria-hidden />
                {badge.label}
              </span>
            );
          })}
        </div>
      ) : null}
      <div className="chat-message-text">
        <HighlightedText text={parsed.text} query={searchQuery} />
      </div>
    </div>
  );
});
