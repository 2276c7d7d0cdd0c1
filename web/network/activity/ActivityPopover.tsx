// A floating explanation beside a rail entry. It closes on a press or focus outside it and its
// anchor, on a resize, on a scroll outside it, and as soon as its anchor is gone; Escape and Tab
// off either end send focus back to the anchor.
import { X } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

import { t } from '../../shell/messages';
import { anchorGone, focusableIn, placePopover, type PopoverPlacement } from './popover-placement';

export interface ActivityPopoverProps {
  anchor: HTMLElement;
  title: string;
  /** `returnFocus`: focus goes back to the anchor. */
  close: (returnFocus: boolean) => void;
  children: ReactNode;
}

export function ActivityPopover({ anchor, title, close, children }: ActivityPopoverProps) {
  const ref = useRef<HTMLElement>(null);
  const closeRef = useRef(close);
  closeRef.current = close;
  const [placement, setPlacement] = useState<PopoverPlacement | null>(null);

  const place = () => {
    const popover = ref.current;
    if (!popover) return;
    if (anchorGone(anchor)) {
      closeRef.current(false);
      return;
    }
    const box = anchor.getBoundingClientRect();
    const next = placePopover(box, popover.offsetHeight, { width: window.innerWidth, height: window.innerHeight });
    setPlacement((previous) =>
      previous && previous.left === next.left && previous.top === next.top && previous.width === next.width ? previous : next,
    );
  };

  useLayoutEffect(() => {
    place();
    focusableIn(ref.current!)[0]?.focus({ preventScroll: true });
    // Placed and focused once on opening; later moves come from the observers below.
  }, []);

  useEffect(() => {
    const popover = ref.current!;
    const outside = (target: EventTarget | null) =>
      !(target instanceof globalThis.Node) || (!popover.contains(target) && !anchor.contains(target));
    const onPointer = (event: PointerEvent) => outside(event.target) && closeRef.current(false);
    const onFocus = (event: FocusEvent) => outside(event.target) && closeRef.current(false);
    const onResize = () => closeRef.current(false);
    const onScroll = (event: Event) => {
      if (!(event.target instanceof globalThis.Node) || !popover.contains(event.target)) closeRef.current(false);
    };
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('focusin', onFocus, true);
    window.addEventListener('resize', onResize);
    document.addEventListener('scroll', onScroll, true);
    const bodyWatch = new MutationObserver(() => anchorGone(anchor) && closeRef.current(false));
    bodyWatch.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'style', 'hidden'] });
    const sizeWatch = typeof ResizeObserver === 'undefined' ? undefined : new ResizeObserver(() => place());
    sizeWatch?.observe(popover);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('focusin', onFocus, true);
      window.removeEventListener('resize', onResize);
      document.removeEventListener('scroll', onScroll, true);
      bodyWatch.disconnect();
      sizeWatch?.disconnect();
    };
  }, [anchor]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      closeRef.current(true);
      return;
    }
    if (event.key !== 'Tab') return;
    const focusable = focusableIn(ref.current!);
    const edge = event.shiftKey ? focusable[0] : focusable.at(-1);
    if (edge && document.activeElement === edge) {
      event.preventDefault();
      closeRef.current(true);
    }
  };

  return createPortal(
    <section
      ref={ref}
      role="dialog"
      aria-label={title}
      className="activity-popover"
      style={placement ? { left: placement.left, top: placement.top, width: placement.width } : { visibility: 'hidden' }}
      onKeyDown={onKeyDown}
    >
      <header className="activity-popover-header">
        <h2>{title}</h2>
        <button type="button" className="icon-button" aria-label={t('关闭')} title={t('关闭')} onClick={() => closeRef.current(true)}>
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      <div className="activity-popover-body">{children}</div>
    </section>,
    document.body,
  );
}
