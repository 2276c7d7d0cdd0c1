// The widths of the two resizable columns around the conversation: the history sidebar on the left
// and the inspector rail on the right. A stored width of null means "the default for this window".

export type SidebarSide = 'history' | 'network';

export interface SidebarWidths {
  history: number | null;
  network: number | null;
}

export const DEFAULT_SIDEBAR_WIDTHS: SidebarWidths = { history: null, network: null };

export const sidebarWidthLimits: Readonly<Record<SidebarSide, { min: number; max: number }>> = {
  history: { min: 200, max: 480 },
  network: { min: 205, max: 480 },
};

/** Below this width the frame is narrow: one column, the history a drawer, no resizing. */
export const NARROW_LAYOUT_MAX = 740;

export interface SidebarLayout {
  history: number;
  network: number;
  hasNetwork: boolean;
  minimumCenter: number;
  historyMax: number;
  networkMax: number;
}

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

function defaultWidths(width: number, hasNetwork: boolean): { history: number; network: number } {
  if (width > 1180) return { history: 280, network: 280 };
  const history = hasNetwork ? (width > 900 ? 218 : 200) : 226;
  return { history, network: width > 900 ? 244 : 205 };
}

export function computeSidebarLayout(viewportWidth: number, hasNetwork: boolean, stored: SidebarWidths): SidebarLayout {
  const width = Math.max(NARROW_LAYOUT_MAX + 1, Math.floor(viewportWidth));
  const minimumCenter = width > 1180 ? 340 : width > 900 ? 300 : 280;
  const defaults = defaultWidths(width, hasNetwork);
  const { history: historyLimit, network: networkLimit } = sidebarWidthLimits;
  let history = clamp(stored.history ?? defaults.history, historyLimit.min, historyLimit.max);
  let network = hasNetwork ? clamp(stored.network ?? defaults.network, networkLimit.min, networkLimit.max) : 0;
  const available = width - minimumCenter;
  if (history + network > available) {
    // Both columns give up space in proportion to what they hold above their lower limits.
    const floor = hasNetwork ? networkLimit.min : 0;
    const excess = history + network - historyLimit.min - floor;
    const ratio = (available - historyLimit.min - floor) / excess;
    history = Math.round(historyLimit.min + (history - historyLimit.min) * ratio);
    network = hasNetwork ? available - history : 0;
  }
  return {
    history,
    network,
    hasNetwork,
    minimumCenter,
    historyMax: Math.min(historyLimit.max, available - network),
    networkMax: Math.min(networkLimit.max, available - history),
  };
}

export function sideWidth(layout: SidebarLayout, side: SidebarSide): number {
  return side === 'history' ? layout.history : layout.network;
}

export function sideMaximum(layout: SidebarLayout, side: SidebarSide): number {
  return side === 'history' ? layout.historyMax : layout.networkMax;
}

/** The stored widths after one side was set to `requested` in the given layout. */
export function resizeSidebarWidths(layout: SidebarLayout, start: SidebarWidths, side: SidebarSide, requested: number): SidebarWidths {
  const next: SidebarWidths = {
    history: layout.history,
    network: layout.hasNetwork ? layout.network : start.network,
  };
  next[side] = Math.round(clamp(requested, sidebarWidthLimits[side].min, sideMaximum(layout, side)));
  return next;
}

/** A stored width as the service keeps it: a whole number of pixels within the side's limits, or null. */
export function isStoredWidth(value: unknown, side: SidebarSide): value is number | null {
  if (value === null) return true;
  const { min, max } = sidebarWidthLimits[side];
  return typeof value === 'number' && Number.isInteger(value) && value >= min && value <= max;
}

export function parseSidebarWidths(value: unknown): SidebarWidths | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  const history = record.history ?? null;
  const network = record.network ?? null;
  return isStoredWidth(history, 'history') && isStoredWidth(network, 'network') ? { history, network } : null;
}
