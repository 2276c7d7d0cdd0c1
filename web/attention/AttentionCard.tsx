import { ChevronRight } from 'lucide-react';

import { currentLanguage, t, translateServiceText } from '../shell/messages';
import { memoLocalised } from '../shell/localised-memo';
import { attentionKindIcons, attentionKindLabels } from './attention-labels';
import type { AttentionItem } from './attention-records';
import { ownValue } from '../shell/own-key';

export interface AttentionCardProps {
  item: AttentionItem;
  open: (target: string, itemKey?: string) => void;
}

function localDateTime(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString(currentLanguage());
}

// Unchanged items keep their identity across checks, so their cards skip rendering.
export const AttentionCard = memoLocalised(function AttentionCard({ item, open }: AttentionCardProps) {
  const Icon = ownValue(attentionKindIcons, item.kind) ?? attentionKindIcons.failed;
  return (
    <button
      type="button"
      className="attention-card"
      data-attention-key={item.key}
      onClick={() => open(item.conversationKey, item.key)}
    >
      <span className={`attention-kind ${item.kind}`}>
        <Icon size={16} aria-hidden="true" />
        {t(ownValue(attentionKindLabels, item.kind) ?? item.kind)}
      </span>
      <span className="attention-card-copy">
        <strong>{item.title}</strong>
        <span>{translateServiceText(item.detail)}</span>
        <time dateTime={item.updatedAt}>{localDateTime(item.updatedAt)}</time>
      </span>
      <ChevronRight size={16} aria-hidden="true" />
    </button>
  );
});
