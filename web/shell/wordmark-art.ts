// The wordmark's drawing.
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
