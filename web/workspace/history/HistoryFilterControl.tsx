// The history filter: a toggle with the number of active filters and a popover with the status and
// source choices.
import { SlidersHorizontal, X } from 'lucide-react';
import { type KeyboardEvent as ReactKeyboardEvent, useEffect, useId, useRef, useState } from 'react';

import { t } from '../../shell/messages';
import type { ConversationStatus } from '../records/conversation-status';

export type StatusFilter = 'all' | ConversationStatus;

export interface HistoryFilterControlProps {
  status: StatusFilter;
  source: string;
  filtering: boolean;
  onStatusChange: (status: StatusFilter) => void;
  onSourceChange: (source: string) => void;
  onClear: () => void;
}

const STATUS_OPTIONS: readonly [StatusFilter, string][] = [
  ['all', '全部状态'],
  ['active', '进行中'],
  ['attention', '待处理'],
  ['completed', '已完成'],
  ['ended', '已停止或失败'],
];
const SOURCE_OPTIONS: readonly [string, string][] = [
  ['all', '全部来源'],
  ['own', '本机发起'],
  ['incoming', '其他设备发来'],
];

export function activeFilterCount(status: string, source: string): number {
  return (status !== 'all' ? 1 : 0) + (source !== 'all' ? 1 : 0);
}

export function filterLabel(count: number): string {
  return count > 0 ? t('筛选会话，已启用 {{count}} 项', { count }) : t('筛选会话');
}

export function HistoryFilterControl(props: HistoryFilterControlProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const statusSelect = useRef<HTMLSelectElement>(null);
  const titleID = useId();
  const count = activeFilterCount(props.status, props.source);
  const label = filterLabel(count);

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) toggle.current?.focus();
  };

  useEffect(() => {
    if (!open) return undefined;
    statusSelect.current?.focus();
    const onPointer = (event: PointerEvent) => {
      if (!(event.target instanceof Node && root.current?.contains(event.target))) setOpen(false);
    };
    document.addEventListener('pointerdown', onPointer, true);
    return () => document.removeEventListener('pointerdown', onPointer, true);
  }, [open]);

  const onKeyDown = (event: ReactKeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (event.key === 'Escape' && open && !event.defaultPrevented) {
      event.preventDefault();
      close(true);
    } else if (event.key === 'ArrowDown' && !open && event.target === toggle.current) {
      event.preventDefault();
      setOpen(true);
    }
  };

  return (
    <div
      ref={root}
      className="history-filter"
      onKeyDown={onKeyDown}
      onBlur={(event) => {
        if (open && !(event.relatedTarget instanceof Node && root.current?.contains(event.relatedTarget))) setOpen(false);
      }}
    >
      <button
        ref={toggle}
        type="button"
        className={`history-filter-toggle${count > 0 ? ' active' : ''}${open ? ' open' : ''}`}
        aria-label={label}
        title={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((current) => !current)}
      >
        <SlidersHorizontal size={14} aria-hidden />
        {count > 0 ? (
          <span className="history-filter-count" aria-hidden="true">
            {count}
          </span>
        ) : null}
      </button>
      {open ? (
        <div className="history-filter-popover" role="dialog" aria-labelledby={titleID}>
          <div className="history-filter-head">
            <h3 id={titleID}>{t('筛选会话')}</h3>
            <button type="button" className="icon-button" aria-label={t('关闭')} onClick={() => close(true)}>
              <X size={13} aria-hidden />
            </button>
          </div>
          <div className="history-filters">
            <label>
              <span>{t('状态')}</span>
              <select ref={statusSelect} aria-label={t('筛选会话状态')} value={props.status} onChange={(event) => props.onStatusChange(event.target.value as StatusFilter)}>
                {STATUS_OPTIONS.map(([value, text]) => (
                  <option key={value} value={value}>
                    {t(text)}
                  </option>
                ))}
              </select>
            </label>
            <label>
              <span>{t('来源')}</span>
              <select aria-label={t('筛选会话来源')} value={props.source} onChange={(event) => props.onSourceChange(event.target.value)}>
                {SOURCE_OPTIONS.map(([value, text]) => (
                  <option key={value} value={value}>
                    {t(text)}
                  </option>
                ))}
              </select>
            </label>
          </div>
          <button
            type="button"
            className="text-button history-filter-reset"
            disabled={!props.filtering}
            onClick={() => {
              props.onClear();
              statusSelect.current?.focus();
            }}
          >
            {t('清除筛选')}
          </button>
        </div>
      ) : null}
    </div>
  );
}
