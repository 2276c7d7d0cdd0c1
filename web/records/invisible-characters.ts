// Characters that draw as nothing, as blank, or change how the text around them reads: controls,
// every character Unicode marks as ignorable by default (bidirectional marks and isolates,
// zero-width and joining characters, Hangul fillers, variation selectors, tag characters), line and
// paragraph separators, interlinear annotation marks and the blank braille cell. Names and labels
// from outside must never carry them onto the screen as they are, so "invoice.pdf⠀⠀⠀.exe" cannot
// hide its ".exe" at the edge of a narrow row.
//
// Emoji keep what they need: the variation selector, skin tone and joiner inside an emoji sequence,
// a keycap, and the tag characters of a subdivision flag. The layout collapses runs of ordinary
// spaces but not of wide ones (no-break, ideographic, em and the like): a single wide space stays as
// written, as Chinese and Japanese text uses it, while each one in a run of two or more is shown too.

const EMOJI_PART = String.raw`\p{Extended_Pictographic}(?:\p{Emoji_Modifier}|[\uFE0E\uFE0F])?`;
const EMOJI = String.raw`[0-9#*]\uFE0F?\u20E3|\u{1F3F4}[\u{E0020}-\u{E007E}]+\u{E007F}|${EMOJI_PART}(?:\u200D${EMOJI_PART})*`;
const INVISIBLE = String.raw`[\p{Default_Ignorable_Code_Point}\p{Cc}\u2028\u2029\uFFF9-\uFFFB\u2800]`;
const WIDE_SPACE = String.raw`[^\P{Zs}\x20]`;
const WIDE_SPACE_RUN = String.raw`(?:\x20*${WIDE_SPACE}){2,}`;
const PATTERN = new RegExp(String.raw`(${EMOJI})|${INVISIBLE}|${WIDE_SPACE_RUN}`, 'gu');

/** The text with each such character replaced by what `shown` makes of it; emoji stay whole. */
export function replaceInvisible(text: string, shown: (character: string) => string): string {
  return text.replace(PATTERN, (match: string, emoji: string | undefined) =>
    emoji ?? [...match].map((character) => (character === ' ' ? character : shown(character))).join(''),
  );
}
