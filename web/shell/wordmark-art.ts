// The wordmark's drawing, in one place for the page's component and for the page document's
// static loading screen (drawn before any script has run).
export const WORDMARK_VIEW_BOX = '64 344 1332 412';
export const WORDMARK_SIZE = { width: 118, height: 37 };

// The lettering's length is fixed in view-box units (the box is 1,332 wide, centred on x 730):
// whichever face draws it, the fallback before the web font has arrived or the web font after,
// the glyphs are fitted to that length and never cut at the box's edges.
export const WORDMARK_TEXT = {
  x: 730,
  y: 600,
  textAnchor: 'middle',
  dominantBaseline: 'middle',
  fontFamily: 'Manrope, sans-serif',
  fontWeight: 700,
  fontSize: 330,
  letterSpacing: -12,
  textLength: 1180,
  lengthAdjust: 'spacingAndGlyphs',
  fill: 'currentColor',
} as const;

const attributeName = (name: string) => name.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);
const escapeMarkup = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

/** The wordmark as SVG markup, for a document that no script has drawn yet. */
export function wordmarkMarkup(productName: string): string {
  const text = Object.entries(WORDMARK_TEXT)
    .map(([name, value]) => `${name === 'textLength' || name === 'lengthAdjust' ? name : attributeName(name)}="${escapeMarkup(String(value))}"`)
    .join(' ');
  return (
    `<svg class="tarnwey-wordmark" viewBox="${WORDMARK_VIEW_BOX}" width="${WORDMARK_SIZE.width}" height="${WORDMARK_SIZE.height}" ` +
    `role="img" aria-label="${escapeMarkup(productName)}" focusable="false"><text ${text}>${escapeMarkup(productName)}</text></svg>`
  );
}
