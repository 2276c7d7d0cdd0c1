// The open state of a floating picker: it announces itself when opening and closes when another
// picker opens, on a press or focus outside, on scrolling, a window resize or blur, when the picker
// becomes disabled, and for a picker placed in the visual viewport when that viewport is resized or
// scrolled (a pinch zoom). Also where its panel opens beside its trigger.
import { type RefObject, useCallback, useEffect, useState } from 'react';

import { MENU_OPEN_EVENT, announceMenuOpen } from '../../shell/widgets';

export function useFloatingPanel(trigger: RefObject<HTMLElement | null>, panel: RefObject<HTMLElement | null>, disabled: boolean, visual = false) {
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
    const view = visual ? window.visualViewport : null;
    view?.addEventListener('resize', dismiss);
    view?.addEventListener('scroll', dismiss);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('focusin', onPointer);
      document.removeEventListener('scroll', onScroll, true);
      document.removeEventListener(MENU_OPEN_EVENT, dismiss);
      window.removeEventListener('resize', dismiss);
      window.removeEventListener('blur', dismiss);
      view?.removeEventListener('resize', dismiss);
      view?.removeEventListener('scroll', dismiss);
    };
  }, [open, trigger, panel, visual]);
  return { open, show, hide };
}

/** The area a panel keeps inside, in the page's fixed-position coordinates. */
export interface PanelBounds {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** How a picker's panel is placed beside its trigger. */
export interface PanelRule {
  /** Room kept between the panel and the top or bottom of the bounds. */
  margin: number;
  /** The panel's greatest height. */
  tallest: number;
  /** With less room than this below the trigger, and more above it, the panel opens above. */
  openAboveUnder: number;
  /** The trigger's edge the panel lines up with. */
  align: 'left' | 'right';
}

/**
 * Where a panel opens: below the trigger unless there is too little room and more above, as tall as
 * the room allows up to its greatest height, lined up with the trigger's edge and 8 px inside the
 * bounds. A panel above is held by its bottom (`layoutHeight` is the height its `bottom` counts from),
 * so that it stays on the trigger when its content shrinks.
 */
export function placePanel(trigger: DOMRect, bounds: PanelBounds, layoutHeight: number, panelWidth: number, rule: PanelRule) {
  const below = bounds.top + bounds.height - trigger.bottom - rule.margin;
  const above = trigger.top - bounds.top - rule.margin;
  const up = below < rule.openAboveUnder && above > below;
  const maxHeight = Math.max(0, Math.min(rule.tallest, up ? above : below));
  const edge = rule.align === 'left' ? trigger.left : trigger.right - panelWidth;
  const left = Math.max(bounds.left + 8, Math.min(edge, bounds.left + bounds.width - panelWidth - 8));
  return up ? { left, bottom: layoutHeight - trigger.top + 6, maxHeight } : { left, top: trigger.bottom + 6, maxHeight };
}

/** The window's viewport, or with `visual` the part of it shown on screen (zoomed in, a part of the page). */
export function viewportBounds(visual: boolean): PanelBounds {
  const view = visual ? window.visualViewport : null;
  return view
    ? { left: view.offsetLeft, top: view.offsetTop, width: view.width, height: view.height }
    : { left: 0, top: 0, width: window.innerWidth, height: window.innerHeight };
}

/** Places an open panel beside its trigger by `placePanel`. */
export function placePanelElement(panel: HTMLElement, trigger: HTMLElement, bounds: PanelBounds, rule: PanelRule): void {
  const place = placePanel(trigger.getBoundingClientRect(), bounds, window.innerHeight, panel.offsetWidth, rule);
  Object.assign(panel.style, {
    left: `${place.left}px`,
    top: 'top' in place ? `${place.top}px` : '',
    bottom: 'bottom' in place ? `${place.bottom}px` : '',
    maxHeight: `${place.maxHeight}px`,
  });
}
