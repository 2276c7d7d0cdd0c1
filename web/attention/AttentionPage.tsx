// The attention view ("待办"): everything that needs the user, filtered by kind, with the
// notification preferences and the controller's states. Holds no data of its own but the clock.
import { CheckCheck, CircleAlert, ListChecks, RefreshCw } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';

import { t, translateServiceText } from '../shell/messages';
import { useNow } from '../shell/widgets';
import { AttentionCard } from './AttentionCard';
import { attentionFilters } from './attention-labels';
import { isQuiet, type AttentionFilter, type AttentionItem } from './attention-records';
import { NotificationSettings } from './NotificationSettings';
import type { AttentionPageProps as AttentionPageSlotProps } from '../workspace/mounts/mount-props';
import type { AttentionController } from './useAttention';
import './attention.css';

/** The slot's props with the whole controller, of which the slot names only what the workspace reads. */
export type AttentionPageProps = Omit<AttentionPageSlotProps, 'controller'> & {
  controller: AttentionController;
  /** The wall clock in milliseconds; tests pass their own. */
  clock?: () => number;
};

const NO_ITEMS: readonly AttentionItem[] = Object.freeze([]);

function countOf(items: readonly AttentionItem[], filter: AttentionFilter): number {
  return filter === 'all' ? items.length : items.filter((item) => item.kind === filter).length;
}

function EmptyState({ children, error = false }: { children: ReactNode; error?: boolean }) {
  return error ? (
    <div className="attention-empty" role="status">
      <span className="utility-page-icon" data-error="true">
        <CircleAlert size={22} aria-hidden="true" />
      </span>
      {children}
    </div>
  ) : (
    <div className="attention-empty">
      <CheckCheck size={22} aria-hidden="true" />
      {children}
    </div>
  );
}

export function AttentionPage({ controller, open, clock = Date.now }: AttentionPageProps) {
  const { snapshot, error, notificationError, refreshing, filter } = controller;
  const items = snapshot?.items ?? NO_ITEMS;
  const prefs = snapshot?.preferences;
  // Ticks only while a quiet period runs, so "免打扰中" ends by itself.
  const now = useNow(isQuiet(prefs, clock()));
  const quiet = isQuiet(prefs, now);
  const visible = useMemo(() => (filter === 'all' ? items : items.filter((item) => item.kind === filter)), [items, filter]);
  const count = (value: AttentionFilter) => (snapshot ? String(countOf(items, value)) : '—');

  let body: ReactNode;
  if (snapshot && visible.length > 0) {
    body = (
      <div className="attention-list">
        {visible.map((item) => (
          <AttentionCard key={item.key} item={item} open={open} />
        ))}
      </div>
    );
  } else if (snapshot) {
    body = (
      <EmptyState>
        <strong>{items.length > 0 ? t('这个分类暂时没有待办') : t('当前没有需要你处理的任务')}</strong>
        <span>{t('新的审批和提问会出现在这里。')}</span>
      </EmptyState>
    );
  } else if (error) {
    body = (
      <EmptyState error>
        <strong>{t('待办暂时不可用')}</strong>
        <span>{t('请刷新重试，确认待办状态后再继续处理。')}</span>
      </EmptyState>
    );
  } else {
    body = <p className="attention-empty" aria-busy="true">{t('正在读取待办…')}</p>;
  }

  return (
    <section className="attention-page" aria-label={t('待办中心')}>
      <div className="attention-heading">
        <div className="attention-heading-copy">
          <span className="utility-page-icon">
            <ListChecks size={22} aria-hidden="true" />
          </span>
          <div>
            <h1>
              {t('待办')}
              <span className="attention-total">{count('all')}</span>
            </h1>
            <p>{t('审批和回答都从这里回到原会话。')}</p>
          </div>
        </div>
        <button type="button" className="button" disabled={refreshing} onClick={controller.refresh}>
          <RefreshCw size={16} className={refreshing ? 'spin' : undefined} aria-hidden="true" />
          {t('刷新')}
        </button>
      </div>
      <NotificationSettings controller={controller} quiet={quiet} clock={clock} />
      {error && (
        <p className="error" role="alert">
          {snapshot
            ? t('待办暂未刷新：{{value1}}。下方保留上次状态。', { value1: translateServiceText(error) })
            : t('暂时无法读取待办：{{value1}}。', { value1: translateServiceText(error) })}
        </p>
      )}
      {notificationError && (
        <p className="attention-notice" role="status">
          {t('系统通知未发送：{{value1}}。你仍可在这里处理任务。', { value1: translateServiceText(notificationError) })}
        </p>
      )}
      <div className="attention-filters" role="group" aria-label={t('待办分类')}>
        {attentionFilters.map(({ filter: value, label }) => (
          <button
            key={value}
            type="button"
            className={filter === value ? 'active' : undefined}
            aria-pressed={filter === value}
            onClick={() => controller.setFilter(value)}
          >
            {t(label)}
            <span>{count(value)}</span>
          </button>
        ))}
      </div>
      {body}
    </section>
  );
}
