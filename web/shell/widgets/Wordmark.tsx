import { productName } from '../identity';

// The lettering is drawn in the view box of the brand artwork, so every place that sizes the
// wordmark (118×37 here, larger on the sign-in and loading screens) keeps its proportions.
export function Wordmark() {
  return (
    <svg
      className="tarnwey-wordmark"
      viewBox="64 344 1332 412"
      width={118}
      height={37}
      role="img"
      aria-label={productName}
      focusable="false"
    >
      <text
        x={730}
        y={600}
        textAnchor="middle"
        dominantBaseline="middle"
        fontFamily="Manrope, sans-serif"
        fontWeight={700}
        fontSize={330}
        letterSpacing={-12}
        fill="currentColor"
      >
        {productName}
      </text>
    </svg>
  );
}
