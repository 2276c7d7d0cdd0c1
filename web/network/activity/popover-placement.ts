// Where an activity popover sits beside its anchor, and which of its elements take Tab focus.
export const POPOVER_WIDTH = 364;
const MARGIN = 12;
const GAP = 10;

export interface PopoverPlacement {
  left: number;
  top: number;
  width: number;
}

export function placePopover(
  anchor: { left: number; top: number; width: number },
  height: number,
  viewport: { width: number; height: number },
): PopoverPlacement {
  const width = Math.min(POPOVER_WIDTH, viewport.width - 24);
  const left = Math.max(MARGIN, Math.min(anchor.left + anchor.width + GAP, viewport.width - MARGIN - width));
  const top = Math.max(MARGIN, Math.min(anchor.top, viewport.height - MARGIN - height));
  return { left, top, width };
}

const FOCUSABLE = 'button:not([disabled]), a[href], [tabindex="0"]';

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

/** The anchor has left the document or no longer has a box. */
export function anchorGone(anchor: HTMLElement): boolean {
  return !anchor.isConnected || anchor.getClientRects().length === 0;
}
