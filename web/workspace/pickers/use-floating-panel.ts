// The open state of a floating picker: it announces itself when opening and closes when another
// picker opens, on a press or focus outside, on scrolling, a window resize or blur, and when the
// picker becomes disabled.
import { type RefObject, useCallback, useEffect, useState } from 'react';

import { MENU_OPEN_EVENT, announceMenuOpen } from '../../shell/widgets';

export function useFloatingPanel(trigger: RefObject<HTMLElement | null>, panel: RefObject<HTMLElement | null>, disabled: boolean) {
  const [open, setOpen] = useState(false);
  const show = useCallback(() => {
    announceMenuOpen();
    setOpen(true);
  }, []);
  const hide = useCallback(
    (refocus: boolean) => {
      setOpen(false);
      if (refocus) trigger.current?.focus({ preventScroll: true });
    },
    [trigger],
  );
  useEffect(() => {
    if (disabled) setOpen(false);
  }, [disabled]);
  useEffect(() => {
    if (!open) return undefined;
    const inside = (target: EventTarget | null) =>
      target instanceof Node && (trigger.current?.contains(target) === true || panel.current?.contains(target) === true);
    const dismiss = () => setOpen(false);
    const onPointer = (event: Event) => {
      if (!inside(event.target)) dismiss();
    };
    const onScroll = (event: Event) => {
      if (!(event.target instanceof Node && panel.current?.contains(event.target))) dismiss();
    };
    // The panel's own announcement arrives before it is open; later ones come from other pickers.
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('focusin', onPointer);
    document.addEventListener('scroll', onScroll, true);
    document.addEventListener(MENU_OPEN_EVENT, dismiss);
    window.addEventListener('resize', dismiss);
    window.addEventListener('blur', dismiss);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('focusin', onPointer);
      document.removeEventListener('scroll', onScroll, true);
      document.removeEventListener(MENU_OPEN_EVENT, dismiss);
      window.removeEventListener('resize', dismiss);
      window.removeEventListener('blur', dismiss);
    };
  }, [open, trigger, panel]);
  return { open, show, hide };
}

/** Where a panel opens: below the trigger unless there is too little room and more above. */
export function placePanel(trigger: DOMRect, viewport: { width: number; height: number }, panelWidth: number, preferred: number, margin: number) {
  const below = viewport.height - trigger.bottom - margin;
  const above = trigger.top - margin;
  const up = below < Math.min(360, preferred) && above > below;
  const maxHeight = Math.max(0, Math.min(preferred, up ? above : below));
  const left = Math.max(8, Math.min(trigger.left, viewport.width - panelWidth - 8));
  return up ? { left, bottom: viewport.height - trigger.top + 6, maxHeight } : { left, top: trigger.bottom + 6, maxHeight };
}
