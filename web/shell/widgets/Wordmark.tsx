import { productName } from '../identity';
import { WORDMARK_SIZE, WORDMARK_TEXT, WORDMARK_VIEW_BOX } from '../wordmark-art';

// The lettering is drawn in the view box of the brand artwork, so every place that sizes the
// wordmark (118×37 here, larger on the sign-in and loading screens) keeps its proportions.
export function Wordmark() {
  return (
    <svg
      className="tarnwey-wordmark"
      viewBox={WORDMARK_VIEW_BOX}
      width={WORDMARK_SIZE.width}
      height={WORDMARK_SIZE.height}
      role="img"
      aria-label={productName}
      focusable="false"
    >
      <text {...WORDMARK_TEXT}>{productName}</text>
    </svg>
  );
}
