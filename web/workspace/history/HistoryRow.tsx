// One conversation in the history: its title line and state, its menu, and with a search its best
// match. Memoised: a row draws again only when one of its own props changes, so a streamed chunk
// or a reload redraws only the rows whose conversation changed.
import { MessageSquare, MoreHorizontal, Pencil, Pin, PinOff, Trash2 } from 'lucide-react';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { ContextMenu, type ContextMenuAction, useContextMenu } from '../../shell/widgets';
import { journeyIdentityIndex } from '../journey/identity';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { ConversationItem } from '../records/conversation-items';
import { ORIGIN_TEXTS, type ConversationOriginKind } from '../records/conversation-origin';
import {
  conversationItemShortStateText,
  conversationItemStateText,
  conversationItemStatus,
  isConversationFailed,
  isConversationRunning,
} from '../records/conversation-status';
import { HighlightedText } from '../search/highlights';
import { type SearchHit, preferredHit, searchPlaceLabel, searchSnippet } from '../search/search-hits';
import { formatShortDateTime } from '../messages/short-date';
import { rowDateText } from './row-date';
import { useTitleHint } from './use-title-hint';

export interface HistoryRowProps {
  item: ConversationItem;
  selected: boolean;
  origin: ConversationOriginKind;
  source: string | undefined;
  icon: string | undefined;
  open: (item: ConversationItem) => void;
  remove: (item: ConversationItem) => void;
  rename: (item: ConversationItem) => void;
  pin: (item: ConversationItem) => void;
  canRemove: boolean;
  busy: boolean;
  matches: readonly SearchHit[] | undefined;
  searchQuery: string;
  hasDraft: boolean;
  /** Only so that a change of language redraws the row. */
  locale: string;
  /** Where the row sits in the list, from its group's top. */
  top: number;
  height: number;
}

const joined = (parts: readonly (string | undefined | false)[], separator: string) =>
  parts.filter((part): part is string => typeof part === 'string' && part !== '').join(separator);

export const HistoryRow = memoLocalised(function HistoryRow(props: HistoryRowProps) {
  const { item, selected, origin, source, matches, searchQuery, hasDraft, busy } = props;
  const titleHint = useTitleHint(item.title);
  const { NodeAvatar } = useWorkspaceMounts();
  const status = conversationItemStatus(item);
  const stateText = conversationItemStateText(item);
  const originText = t(ORIGIN_TEXTS[origin]);
  const pinned = item.pinned === true;
  const fullDate = formatShortDateTime(item.updatedAt);
  const hit = matches && matches.length > 0 ? preferredHit(matches) : undefined;
  const menu = useContextMenu(joined([t('更多操作'), stateText, source, fullDate], '\n'));
  const name = joined([selected && t('当前'), item.title, originText, source, stateText, pinned && t('已置顶'), hasDraft && t('草稿')], ' · ');
  const kind = origin === 'delegated' ? 'incoming' : origin;
  const actions: ContextMenuAction[] = [
    { id: 'rename', label: t('重命名'), icon: <Pencil size={14} />, disabled: busy, select: () => props.rename(item) },
    pinned
      ? { id: 'pin', label: t('取消置顶'), icon: <PinOff size={14} />, disabled: busy, select: () => props.pin(item) }
      : { id: 'pin', label: t('置顶'), icon: <Pin size={14} />, disabled: busy, select: () => props.pin(item) },
    {
      id: 'trash',
      label: t('移入回收站'),
      icon: <Trash2 size={14} />,
      danger: true,
      disabled: !props.canRemove,
      ...(props.canRemove ? {} : { hint: t('请先停止会话并等待处理完成') }),
      select: () => props.remove(item),
    },
  ];

  return (
    <li
      className={`history-row${hit ? ' has-search-result' : ''}`}
      data-conversation-key={item.key}
      data-activity-identity={journeyIdentityIndex(item.key)}
      style={{ top: props.top, height: props.height }}
      onContextMenu={menu.context}
      onKeyDown={menu.keyboard}
    >
      <button
        type="button"
        className={`conversation-item conversation-row ${kind}${selected ? ' selected' : ''}`}
        aria-current={selected ? 'page' : undefined}
        aria-label={name}
        onClick={() => props.open(item)}
        {...titleHint.triggerProps}
      >
        <span className="conversation-item-title">
          {origin !== 'own' ? (
            <span className="conversation-origin-mark" title={joined([originText, source], ' · ')}>
              {origin === 'delegated' && NodeAvatar ? <NodeAvatar icon={props.icon} name={source ?? ''} small /> : <MessageSquare size={12} aria-hidden />}
            </span>
          ) : null}
          <span className="conversation-title-text" ref={titleHint.titleRef}>
            <HighlightedText text={item.title} query={searchQuery} />
          </span>
          {pinned ? <Pin size={11} className="conversation-pin" aria-label={t('已置顶')} /> : null}
          {hasDraft && status !== 'completed' ? <Pencil size={11} className="conversation-draft-mark" aria-label={t('草稿')} /> : null}
        </span>
        <span className="conversation-item-meta" aria-hidden="true">
          {status === 'completed' ? (
            hasDraft ? (
              <span className="conversation-draft-badge">{t('草稿')}</span>
            ) : (
              <time dateTime={item.updatedAt} {...(fullDate ? { title: fullDate } : {})}>
                {rowDateText(item.updatedAt)}
              </time>
            )
          ) : (
            <span
              className={`conversation-item-state ${status}${isConversationRunning(item) ? ' is-running' : ''}${isConversationFailed(item) ? ' is-failed' : ''}`}
              title={stateText}
            >
              {conversationItemShortStateText(item)}
            </span>
          )}
        </span>
      </button>
      <button
        type="button"
        className="context-more icon-button"
        aria-label={t('会话操作：{{title}}', { title: item.title })}
        {...menu.trigger}
      >
        <MoreHorizontal size={14} aria-hidden />
      </button>
      {hit ? (
        <button
          type="button"
          className="history-search-excerpt"
          aria-label={t('查看 {{title}} 中的匹配内容', { title: item.title })}
          onClick={() => props.open(item)}
        >
          <span className="history-search-place">
            {searchPlaceLabel(hit)} · {t('{{count}} 个匹配片段', { count: matches!.length })}
          </span>
          <span className="history-search-snippet">
            <HighlightedText text={searchSnippet(hit)} query={searchQuery} />
          </span>
        </button>
      ) : null}
      <ContextMenu menu={menu} label={t('会话操作')} actions={actions} />
      {titleHint.hint}
    </li>
  );
});
