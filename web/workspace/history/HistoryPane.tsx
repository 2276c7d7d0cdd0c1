// The drawer pane of the history sidebar: the local device's identity, the new-conversation button,
// the search with its filters, the status segment, the draft tools, the count line, and the
// conversations grouped by working directory.
import { Pencil, Plus, Search, X } from 'lucide-react';
import {
  type KeyboardEvent as ReactKeyboardEvent,
  type RefObject,
  useCallback,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { NodeQueueEntry } from '../../records/network';
import { t } from '../../shell/messages';
import { useLanguage } from '../../shell/use-language';
import { HistoryList } from './HistoryList';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { HistoryControl } from '../operations/history-control';
import type { ConversationItem } from '../records/conversation-items';
import { conversationOrigin, originSource } from '../records/conversation-origin';
import { type HistorySearchMatch, enterTarget, historyCountLine, isFiltering, isGroupExpanded, searchMatchOnOpen } from '../search/history-search';
import { shortcutLabel } from '../view/shortcut-label';
import type { WorkspaceView } from '../view/workspace-view';
import { DirectoryGroupHead } from './DirectoryGroupHead';
import { HistoryFilterControl } from './HistoryFilterControl';
import { EXCERPT_HEIGHT, ROW_HEIGHT, cachedDirectory, layoutGroups, type PlacedGroup } from './history-groups';
import { HistoryRow } from './HistoryRow';
import { canMoveToTrash } from './trash-rule';
import { useHistorySearch } from './use-history-search';
import { useKeepSelectedInView } from './use-keep-selected-in-view';
import './history.css';

export interface HistoryPaneProps {
  controlRef: RefObject<HistoryControl | null>;
  items: ConversationItem[];
  data: Bootstrap;
  selectedKey: string | null;
  view: WorkspaceView;
  narrow: boolean;
  drawerOpen: boolean;
  busy: boolean;
  connected: boolean;
  nodeName: (nodeID: string) => string;
  /** Conversations (and "new") whose drafts have content. */
  draftKeys: ReadonlySet<string>;
  queueEntries: readonly NodeQueueEntry[];
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  /** Selects the conversation, and shows the given hit of the search in it. */
  openItem: (item: ConversationItem, match: HistorySearchMatch | null) => void;
  clearSearchMatch: () => void;
  /** Told the search box's text whenever it changes. */
  searchTyped: (text: string) => void;
  newConversation: () => void;
  openProfile: (() => void) | null;
  pin: (item: ConversationItem) => void;
  rename: (item: ConversationItem) => void;
  remove: (item: ConversationItem) => void;
  alias: (directory: { key: string; label: string; name: string }) => void;
  copied: () => void;
}

const STATUS_SEGMENTS = [
  { status: 'all', label: '全部' },
  { status: 'active', label: '进行中' },
  { status: 'attention', label: '待处理' },
] as const;

export function HistoryPane(props: HistoryPaneProps) {
  const { items, data, selectedKey, view, busy, nodeName, draftKeys, queueEntries } = props;
  const locale = useLanguage();
  const { NodeAvatar } = useWorkspaceMounts();
  const search = useHistorySearch({ items, data, nodeName, draftKeys });
  const { state, filters, matches, visible, groups, collapsed } = search;
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const [scrollMark, setScrollMark] = useState<string | null>(null);
  const { clearSearchMatch, searchTyped } = props;
  useLayoutEffect(() => searchTyped(search.text), [searchTyped, search.text]);

  const clear = useCallback(() => {
    search.clear();
    clearSearchMatch();
  }, [search, clearSearchMatch]);

  // The rows' callbacks read the latest state through a ref, so they stay the same functions and
  // the memoised rows are not redrawn by a new callback.
  const latest = useRef({ props, state, matches });
  useLayoutEffect(() => {
    latest.current = { props, state, matches };
  });
  const { expandGroup } = search;
  const reveal = useCallback(
    (key: string) => {
      const { items: current, data: snapshot } = latest.current.props;
      const item = current.find((candidate) => candidate.key === key);
      if (item) expandGroup(cachedDirectory(item, snapshot).key);
      setScrollMark(key);
    },
    [expandGroup],
  );
  const forgetReveal = useCallback(() => setScrollMark(null), []);
  useImperativeHandle(props.controlRef, () => ({ clear, reveal, forgetReveal }), [clear, reveal, forgetReveal]);
  // A mark belongs to the conversation being opened: leaving the conversation view for a view
  // other than the attention view drops it, so it cannot scroll the list on some later return.
  useLayoutEffect(() => {
    if (view !== 'chat' && view !== 'attention') setScrollMark(null);
  }, [view]);
  const open = useCallback((item: ConversationItem) => {
    const { props: current, state: searchState, matches: hits } = latest.current;
    current.openItem(item, searchMatchOnOpen(item.key, hits?.get(item.key), searchState, Date.now()));
  }, []);
  const pin = useCallback((item: ConversationItem) => latest.current.props.pin(item), []);
  const rename = useCallback((item: ConversationItem) => latest.current.props.rename(item), []);
  const remove = useCallback((item: ConversationItem) => latest.current.props.remove(item), []);
  const toggleGroup = search.toggleGroup;

  const layout = useMemo(
    () =>
      layoutGroups(
        groups,
        (key) => isGroupExpanded(key, collapsed, state),
        (item) => (matches?.has(item.key) ? ROW_HEIGHT + EXCERPT_HEIGHT : ROW_HEIGHT),
      ),
    // The search state matters here only through whether it is searching.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [groups, collapsed, state.searching, matches],
  );
  useKeepSelectedInView({ listRef, layout, view, selectedKey, scrollMark, clearMark: () => setScrollMark(null), narrow: props.narrow, drawerOpen: props.drawerOpen });

  const viewer = { userID: data.user.id, owner: data.user.owner, localNodeID: data.network.local?.id };
  const canRemoveBase = data.user.owner && !busy;
  const renderRow = (item: ConversationItem, top: number, height: number) => {
    const origin = conversationOrigin(item, viewer);
    const source = originSource(origin, data, nodeName);
    return (
      <HistoryRow
        key={item.key}
        item={item}
        selected={view === 'chat' && item.key === selectedKey}
        origin={origin.kind}
        source={source.text || undefined}
        icon={source.icon}
        open={open}
        remove={remove}
        rename={rename}
        pin={pin}
        canRemove={canRemoveBase && canMoveToTrash(item, data, queueEntries)}
        busy={busy}
        matches={matches?.get(item.key)}
        searchQuery={state.query}
        hasDraft={draftKeys.has(item.key)}
        locale={locale}
        top={top}
        height={height}
      />
    );
  };
  const renderHead = (placed: PlacedGroup) => (
    <DirectoryGroupHead
      group={placed.group}
      expanded={placed.expanded}
      busy={busy}
      perform={props.perform}
      copied={props.copied}
      toggle={toggleGroup}
      alias={props.alias}
    />
  );

  const onSearchKey = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (event.key === 'Escape' && search.text !== '') {
      event.preventDefault();
      search.setText('');
      clearSearchMatch();
    } else if (event.key === 'Enter') {
      const target = enterTarget(state, visible);
      if (target) {
        event.preventDefault();
        open(target);
      }
    }
  };

  const filtering = isFiltering(search.text, filters);
  const pressed = filters.source === 'all' ? STATUS_SEGMENTS.findIndex((segment) => segment.status === filters.status) : -1;
  const draftCount = [...draftKeys].filter((key) => key !== 'new').length;
  const continueNewDraft = draftKeys.has('new') && (selectedKey !== null || view !== 'chat');
  const showDraftTools = filters.draftsOnly || draftCount > 0 || continueNewDraft;
  const countLine = historyCountLine(state, visible.length);
  const selectedHidden = view === 'chat' && selectedKey !== null && items.some((item) => item.key === selectedKey) && !visible.some((item) => item.key === selectedKey);
  const local = data.network.local;
  const localName = local?.name || t('本机');
  const newTitle = `${t('新会话')} · ${shortcutLabel('Shift + N')}`;

  return (
    <div className="history-pane">
      <div className="history-head">
        <span className="history-identity">
          {NodeAvatar ? <NodeAvatar icon={local?.icon || undefined} name={localName} small /> : null}
          <span className="history-identity-name" title={localName}>
            {localName}
          </span>
          {!props.connected ? (
            <span className="history-connecting" role="status">
              {t('正在连接')}
            </span>
          ) : null}
        </span>
        {props.openProfile ? (
          <button type="button" className="icon-button history-profile-edit" aria-label={t('编辑本机名称与图标')} title={t('编辑本机名称与图标')} onClick={props.openProfile}>
            <Pencil size={13} aria-hidden />
          </button>
        ) : null}
        <button type="button" className="icon-button new-conversation compact" aria-label={t('新会话')} title={newTitle} onClick={props.newConversation}>
          <Plus size={15} aria-hidden />
        </button>
      </div>
      <div className="history-search-bar">
        <label className="history-search">
          <Search size={13} aria-hidden />
          <input
            ref={inputRef}
            type="search"
            aria-label={t('搜索会话')}
            placeholder={t('搜索会话')}
            title={t('搜索标题、目录、设备、历轮需求与回答')}
            maxLength={200}
            value={search.text}
            onChange={(event) => search.setText(event.target.value)}
            onKeyDown={onSearchKey}
          />
          {search.text !== '' ? (
            <button
              type="button"
              className="icon-button history-search-clear"
              aria-label={t('清空搜索')}
              onClick={() => {
                search.setText('');
                clearSearchMatch();
                inputRef.current?.focus();
              }}
            >
              <X size={12} aria-hidden />
            </button>
          ) : null}
        </label>
        <HistoryFilterControl
          status={filters.status}
          source={filters.source}
          filtering={filtering}
          onStatusChange={(status) => search.setFilters({ ...filters, status })}
          onSourceChange={(source) => search.setFilters({ ...filters, source })}
          onClear={clear}
        />
      </div>
      <div className="history-status-segment" role="group" aria-label={t('筛选会话状态')} data-active-index={pressed}>
        <span className="history-status-pill" aria-hidden />
        {STATUS_SEGMENTS.map((segment, index) => (
          <button
            key={segment.status}
            type="button"
            aria-pressed={pressed === index}
            onClick={() => search.setFilters({ ...filters, status: segment.status, source: 'all' })}
          >
            {t(segment.label)}
          </button>
        ))}
      </div>
      {showDraftTools ? (
        <div className="history-draft-tools">
          {filters.draftsOnly || draftCount > 0 ? (
            <button type="button" aria-pressed={filters.draftsOnly} onClick={() => search.setFilters({ ...filters, draftsOnly: !filters.draftsOnly })}>
              {t('草稿')} <small>{draftCount}</small>
            </button>
          ) : null}
          {continueNewDraft ? (
            <button type="button" onClick={props.newConversation}>
              {t('继续新会话草稿')}
            </button>
          ) : null}
        </div>
      ) : null}
      {countLine !== null ? (
        <p className="history-count" role="status" aria-busy={!state.settled}>
          {countLine}
        </p>
      ) : null}
      {selectedHidden ? <p className="history-hidden-selection">{t('当前打开的会话不在筛选结果中。')}</p> : null}
      {visible.length === 0 ? (
        <div className="history-empty">
          {filtering ? (
            <>
              <p>{t('没有符合筛选条件的会话')}</p>
              <button type="button" className="text-button" onClick={clear}>
                {t('显示全部会话')}
              </button>
            </>
          ) : (
            <p>{t('你的会话会保存在这里')}</p>
          )}
        </div>
      ) : (
        <HistoryList layout={layout} keptKeys={[selectedKey, scrollMark]} listRef={listRef} renderHead={renderHead} renderRow={renderRow} />
      )}
    </div>
  );
}
