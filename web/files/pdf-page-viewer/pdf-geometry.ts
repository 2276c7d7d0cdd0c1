// How large a PDF page is drawn: never above 4,096 CSS pixels on its longer side, at most at twice
// the display's resolution, and in at most 16 million canvas pixels.
export const MAX_PAGE_SIDE = 4096;
export const MAX_CANVAS_PIXELS = 16_000_000;
export const ZOOMS = [0.5, 0.75, 1, 1.25, 1.5, 2] as const;
export type Zoom = 'fit' | (typeof ZOOMS)[number];

export interface PageGeometry {
  /** The page's scale in CSS pixels per PDF unit. */
  scale: number;
  /** Canvas pixels per CSS pixel. */
  ratio: number;
  width: number;
  height: number;
}

/** `base` is the page's size at scale 1; `available` the width it may take for "fit". */
export function pageGeometry(
  base: { width: number; height: number },
  zoom: Zoom,
  available: number,
  devicePixelRatio: number | undefined,
): PageGeometry {
  const wanted = zoom === 'fit' ? available / base.width : zoom;
  const longer = Math.max(base.width, base.height) * wanted;
  const scale = wanted * Math.min(1, MAX_PAGE_SIDE / longer);
  const width = base.width * scale;
  const height = base.height * scale;
  const ratio = Math.min(devicePixelRatio || 1, 2, Math.sqrt(MAX_CANVAS_PIXELS / (width * height)));
  return { scale, ratio, width, height };
}

/** A typed page number counts only when it is a whole number within the document. */
export function typedPage(text: string, pages: number): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const page = Number(text);
  return page >= 1 && page <= pages ? page : null;
}
