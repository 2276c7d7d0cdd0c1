// One paired machine as a compact row, with a floating details panel that opens on hover, focus or
// click of its info button and closes a moment after the pointer or focus leaves both.
import { Info, Pencil, Trash2, X } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';

import type { Node } from '../../records/network';
import { memoLocalised } from '../../shell/localised-memo';
import { t } from '../../shell/messages';
import type { ConversationItem } from '../../workspace/records/conversation-items';
import { nodeLabel } from '../../workspace/records/node-name';
import { NodeAvatar } from '../node-avatar';
import { formatPercent, nodeLoad, QUEUE_REMINDER_THRESHOLD, sampleFreshness, type NodeLoad } from '../node-presence';
import { machinePanelPosition, machinePanelWidth, PANEL_CLOSE_DELAY_MS } from './machine-panel';
import { MachineInfo } from './MachineInfo';
import { useClock } from '../../shell/clock';

export interface MachineCardProps {
  node: Node;
  items: readonly ConversationItem[];
  now: number;
  connected: boolean;
  owner: boolean;
  remark: (nodeID: string) => void;
  remove: (nodeID: string) => void;
  open: boolean;
  /** Opens or closes the details panel of the machine `nodeID`; one function for every card. */
  openChange: (nodeID: string, open: boolean) => void;
}

export const HARDWARE_ALERT_PERCENT = 85;

function HardwareMeter({ view }: { view: NodeLoad }) {
  const label = t('硬件负载 {{value1}}', { value1: formatPercent(view.hardware) });
  const tone = view.hardware === null ? 'unknown' : view.hardware >= HARDWARE_ALERT_PERCENT ? 'alert' : '';
  return (
    <span role="img" aria-label={label} title={label} className={`hardware-meter ${tone}`.trim()}>
      {[view.cpu, view.memory, view.gpu].map((value, index) => (
        <span key={index} className={value === null ? 'meter-bar unknown' : 'meter-bar'}>
          <span style={{ height: `${value ?? 0}%` }} />
        </span>
      ))}
    </span>
  );
}

function QueueBar({ view, queueText }: { view: NodeLoad; queueText: string }) {
  let left = t('队列');
  if (view.queueCount === null) left += ` · ${view.status}`;
  else if (view.executing !== null && view.executing > 0) left += ` · ${view.label}`;
  else if (view.paused) left += ` · ${t('已暂停')}`;
  const classes = ['queue-bar', view.queueFill === null ? 'unknown' : '', view.paused ? 'paused' : ''].filter(Boolean).join(' ');
  return (
    <span className={classes}>
      <span className="queue-bar-texts">
        <span>
          {left}
          {view.queueCount !== null && view.executing !== null && view.executing > 0 && <span className="queue-ring" aria-hidden="true" />}
        </span>
        <span>{queueText}</span>
      </span>
      <span
        role="progressbar"
        aria-label={t('任务容量')}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={view.queueFill ?? undefined}
        aria-valuetext={`${view.label} · ${queueText}`}
        className="queue-bar-track"
      >
        <span style={{ width: `${view.queueFill ?? 0}%` }} />
      </span>
    </span>
  );
}

/**
 * Drawn again when a prop changes (the conversations only while the panel is open), or when the
 * time has moved far enough that a sample of the machine's stops counting: the clock's tick and a
 * reload redraw no card whose view stays the same.
 */
export const MachineCard = memoLocalised(MachineCardView, (previous, next) => {
  for (const key of Object.keys(next) as (keyof MachineCardProps)[]) {
    // The conversations are read by the open panel alone; a reload makes a new list of them.
    if (key === 'now' || (key === 'items' && !previous.open && !next.open)) continue;
    if (!Object.is(previous[key], next[key])) return false;
  }
  return previous.now === next.now || sampleFreshness(next.node, previous.now) === sampleFreshness(next.node, next.now);
});

function MachineCardView({ node, items, now, connected, owner, remark, remove, open, openChange }: MachineCardProps) {
  const clock = useClock();
  const setOpen = useCallback((shown: boolean) => openChange(node.id, shown), [node.id, openChange]);
  const view = nodeLoad(node, now, connected);
  const label = nodeLabel(node);
  const queueText = `${view.queueCount ?? '—'}/${QUEUE_REMINDER_THRESHOLD}`;
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<unknown>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);

  const cancelClose = useCallback(() => {
    if (closeTimer.current !== null) clock.clearTimeout(closeTimer.current);
    closeTimer.current = null;
  }, []);
  const openNow = useCallback(() => {
    cancelClose();
    setOpen(true);
  }, [cancelClose, setOpen]);
  const focusInside = () => {
    const active = document.activeElement;
    return active !== null && (active === buttonRef.current || Boolean(panelRef.current?.contains(active)));
  };
  const closeLater = () => {
    cancelClose();
    closeTimer.current = clock.setTimeout(() => {
      closeTimer.current = null;
      if (!focusInside()) setOpen(false);
    }, PANEL_CLOSE_DELAY_MS);
  };
  const openAndEnter = () => {
    openNow();
    requestAnimationFrame(() => panelRef.current?.focus());
  };
  const closeAndReturn = () => {
    cancelClose();
    buttonRef.current?.focus();
    setOpen(false);
  };

  useEffect(() => cancelClose, [cancelClose]);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as globalThis.Node | null;
      if (target && (buttonRef.current?.contains(target) || panelRef.current?.contains(target))) return;
      setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopImmediatePropagation();
      event.preventDefault();
      const hadFocus = Boolean(panelRef.current?.contains(document.activeElement));
      if (hadFocus) buttonRef.current?.focus();
      setOpen(false);
    };
    document.addEventListener('pointerdown', onPointerDown);
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      document.removeEventListener('keydown', onKeyDown, true);
    };
  }, [open, setOpen]);

  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const button = buttonRef.current?.getBoundingClientRect();
      const panel = panelRef.current;
      if (!button || !panel) return;
      setPosition(machinePanelPosition(button, { width: panel.offsetWidth, height: panel.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }));
    };
    place();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(place);
    if (panelRef.current) observer?.observe(panelRef.current);
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [open]);

  const panelStyle: CSSProperties = {
    position: 'fixed',
    width: machinePanelWidth(window.innerWidth),
    maxHeight: window.innerHeight - 24,
    left: position?.left ?? 12,
    top: position?.top ?? 12,
    zIndex: 1000,
  };

  return (
    <li className={node.online && node.channelReady ? 'machine-card' : 'machine-card offline'} data-node-id={node.id}>
      <div className="machine-card-heading">
        <NodeAvatar icon={node.icon} name={node.name} small />
        <span className="machine-card-name" title={label}>
          {label}
        </span>
        {owner && (
          <span className="machine-card-actions">
            <button className="icon-button" type="button" title={t('编辑本地备注名')} aria-label={t('编辑 {{value1}} 的备注名', { value1: label })} onClick={() => remark(node.id)}>
              <Pencil size={12} aria-hidden="true" />
            </button>
            <button type="button" className="button danger" title={t('删除配对机器')} aria-label={t('删除配对机器 {{value1}}', { value1: label })} onClick={() => remove(node.id)}>
              <Trash2 size={12} aria-hidden="true" />
            </button>
          </span>
        )}
        <button
          ref={buttonRef}
          type="button"
          className="machine-card-info"
          aria-label={t('{{value1}} 的机器详情', { value1: label })}
          aria-expanded={open}
          onPointerEnter={(event) => event.pointerType !== 'touch' && openNow()}
          onPointerLeave={closeLater}
          onFocus={openNow}
          onBlur={closeLater}
          onClick={openAndEnter}
          onKeyDown={(event) => {
            if (event.key !== 'ArrowDown') return;
            event.preventDefault();
            openAndEnter();
          }}
        >
          <Info size={13} aria-hidden="true" />
        </button>
      </div>
      <div className="machine-card-load">
        <HardwareMeter view={view} />
        <QueueBar view={view} queueText={queueText} />
      </div>
      {open &&
        createPortal(
          <div
            ref={panelRef}
            role="dialog"
            aria-label={t('{{value1}} 的机器详情', { value1: label })}
            tabIndex={-1}
            className="machine-panel"
            style={panelStyle}
            onPointerEnter={cancelClose}
            onPointerLeave={closeLater}
            onFocus={cancelClose}
            onBlur={closeLater}
          >
            <button type="button" className="icon-button machine-panel-close" aria-label={t('关闭')} onClick={closeAndReturn}>
              <X size={14} aria-hidden="true" />
            </button>
            <MachineInfo node={node} view={view} items={items} />
          </div>,
          document.body,
        )}
    </li>
  );
}
