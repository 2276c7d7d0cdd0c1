// Where a machine's floating details panel goes: left of its info button, or right of it when the
// left would run off the window, always kept 12 px inside the window.
export const PANEL_MAX_WIDTH = 336;
export const PANEL_CLOSE_DELAY_MS = 160;
const GAP = 10;
const MARGIN = 12;

export interface Rect {
  left: number;
  top: number;
  right: number;
}

export function machinePanelWidth(windowWidth: number): number {
  return Math.min(PANEL_MAX_WIDTH, windowWidth - 24);
}

export function machinePanelPosition(
  button: Rect,
  panel: { width: number; height: number },
  window: { width: number; height: number },
): { left: number; top: number } {
  let left = button.left - panel.width - GAP;
  if (left < MARGIN) left = button.right + GAP;
  left = Math.max(MARGIN, Math.min(left, window.width - panel.width - MARGIN));
  const top = Math.max(MARGIN, Math.min(button.top - MARGIN, window.height - panel.height - MARGIN));
  return { left, top };
}
