// Characters that draw as nothing, as blank, or change how the text around them reads: controls,
// every character Unicode marks as ignorable by default (bidirectional marks and isolates,
// zero-width and joining characters, Hangul fillers, variation selectors, tag characters), line and
// paragraph separators, interlinear annotation marks and the blank braille cell. Names and labels
// from outside must never carry them onto the screen as they are, so "invoice.pdf⠀⠀⠀.exe" cannot
// hide its ".exe" at the edge of a narrow row.
//
// Writing keeps what it needs, and only where it is part of the writing:
// - emoji keep the variation selector, skin tone and joiner inside an emoji sequence, a keycap, and
//   the tag characters of a subdivision flag;
// - one variation selector right after the character it picks a form of: an ideograph (a CJK
//   compatibility ideograph included) for U+FE00–FE0F and the ideographic selectors from U+E0100,
//   a Mongolian letter for U+180B–180F ("葛󠄀飾区" is a place name, not a trick);
// - a zero-width joiner or non-joiner between two letters of one script whose shaping reads it
//   (Persian "گزارش‌ها", Sinhala "ශ්‍රී"). Alone, at either end, next to a separator or among
//   scripts that draw it as nothing (Latin, Han) it is shown.
// The layout collapses runs of ordinary spaces but not of wide ones (no-break, ideographic, em and
// the like): a single wide space stays as written, as Chinese and Japanese text uses it, and so do
// the two ideographic spaces that indent a Chinese name; each one in any other run of two or more
// is shown too.

const EMOJI_PART = String.raw`\p{Extended_Pictographic}(?:\p{Emoji_Modifier}|[\uFE0E\uFE0F])?`;
const EMOJI = String.raw`[0-9#*]\uFE0F?\u20E3|\u{1F3F4}[\u{E0020}-\u{E007E}]+\u{E007F}|${EMOJI_PART}(?:\u200D${EMOJI_PART})*`;
const INDENT = String.raw`^\u3000\u3000(?=\p{scx=Han})`;
const INVISIBLE = String.raw`[\p{Default_Ignorable_Code_Point}\p{Cc}\u2028\u2029\uFFF9-\uFFFB\u2800]`;
const WIDE_SPACE = String.raw`[^\P{Zs}\x20]`;
const WIDE_SPACE_RUN = String.raw`(?:\x20*${WIDE_SPACE}){2,}`;
const PATTERN = new RegExp(String.raw`(${EMOJI}|${INDENT})|${INVISIBLE}|${WIDE_SPACE_RUN}`, 'gu');

const IDEOGRAPHIC_SELECTOR = /^[\uFE00-\uFE0F\u{E0100}-\u{E01EF}]$/u;
const IDEOGRAPH = /^\p{Ideographic}$/u;
const MONGOLIAN_SELECTOR = /^[\u180B-\u180F]$/u;
const MONGOLIAN_LETTER = /^(?=\p{scx=Mongolian})\p{L}$/u;
const JOINER = /^[\u200C\u200D]$/u;
// The scripts whose letters join or form conjuncts, where a joiner or non-joiner changes what is
// drawn: the cursive ones and those of India and South-East Asia that join at a virama.
const JOINING_SCRIPTS = [
  'Arabic', 'Syriac', 'Nko', 'Mongolian', 'Mandaic', 'Adlam', 'Hanifi_Rohingya',
  'Devanagari', 'Bengali', 'Gurmukhi', 'Gujarati', 'Oriya', 'Tamil', 'Telugu', 'Kannada', 'Malayalam', 'Sinhala', 'Myanmar',
  'Khmer', 'Tibetan', 'Balinese', 'Javanese', 'Sundanese', 'Tai_Tham', 'Newa', 'Chakma', 'Limbu',
].map((script) => new RegExp(String.raw`^(?=\p{scx=${script}})[\p{L}\p{M}]$`, 'u'));

function codePointBefore(text: string, offset: number): string {
  const pair = offset >= 2 ? text.codePointAt(offset - 2)! : 0;
  return pair > 0xffff ? String.fromCodePoint(pair) : text.slice(Math.max(0, offset - 1), offset);
}

function codePointAt(text: string, offset: number): string {
  const point = text.codePointAt(offset);
  return point === undefined ? '' : String.fromCodePoint(point);
}

/** A selector or joiner that is part of the writing around it at `offset`, not hidden in it. */
function belongsToWriting(character: string, text: string, offset: number): boolean {
  const before = codePointBefore(text, offset);
  if (IDEOGRAPHIC_SELECTOR.test(character)) return IDEOGRAPH.test(before);
  if (MONGOLIAN_SELECTOR.test(character)) return MONGOLIAN_LETTER.test(before);
  if (!JOINER.test(character)) return false;
  const after = codePointAt(text, offset + character.length);
  return JOINING_SCRIPTS.some((script) => script.test(before) && script.test(after));
}

/** The text with each such character replaced by what `shown` makes of it; emoji stay whole. */
export function replaceInvisible(text: string, shown: (character: string) => string): string {
  return text.replace(PATTERN, (match: string, kept: string | undefined, offset: number) => {
    if (kept !== undefined || belongsToWriting(match, text, offset)) return match;
    return [...match].map((character) => (character === ' ' ? character : shown(character))).join('');
  });
}
