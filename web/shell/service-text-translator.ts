// Turns a text the local service sent, in Chinese or already in English, into either language.
// Everything is compiled once from the tables, on first use; a lookup is two hash probes and, only for texts
// that are no whole entry, a walk over the whole-text templates, each matched in linear time.

export type MessageTable = Readonly<Record<string, string>>;
export type TranslationLanguage = 'zh-CN' | 'en';

// Long service texts (task descriptions, logs) are never run against the template list.
export const TEMPLATE_TEXT_LIMIT = 8192;

const SLOT = /\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g;

// A template's text between its slots, with the table a linear (Knuth–Morris–Pratt) search needs.
interface Literal {
  text: string;
  fallback: Int32Array;
}

// Literal parts match exactly; each slot takes as few characters as it can, line breaks included,
// and the pattern covers the whole text. Texts come from other devices too, so matching never
// backtracks: each literal is searched once, left to right, which is linear in the text's length.
export interface WholeTextPattern {
  /** The literal parts around the slots: one more than there are slots. */
  literals: Literal[];
  slots: string[];
}

/** Counts the characters compared while matching (tests hold the work to a bound). */
export interface MatchMeter {
  steps: number;
}

interface Template {
  chinese: string;
  english: string;
  chinesePattern: WholeTextPattern;
  englishPattern: WholeTextPattern;
}

function literal(text: string): Literal {
  const fallback = new Int32Array(text.length);
  for (let index = 1, matched = 0; index < text.length; index += 1) {
    while (matched > 0 && text[index] !== text[matched]) matched = fallback[matched - 1]!;
    if (text[index] === text[matched]) matched += 1;
    fallback[index] = matched;
  }
  return { text, fallback };
}

export function compileWholeTextPattern(template: string): WholeTextPattern {
  const literals: Literal[] = [];
  const slots: string[] = [];
  let last = 0;
  for (const match of template.matchAll(SLOT)) {
    literals.push(literal(template.slice(last, match.index)));
    slots.push(match[1]!);
    last = match.index! + match[0].length;
  }
  literals.push(literal(template.slice(last)));
  return { literals, slots };
}

/** The first place at or after `from` where `part` ends no later than `end`, or -1. */
function findLiteral(text: string, part: Literal, from: number, end: number, meter: MatchMeter): number {
  const needle = part.text;
  if (needle.length === 0) return from;
  for (let index = from, matched = 0; index < end; index += 1) {
    meter.steps += 1;
    while (matched > 0 && text[index] !== needle[matched]) {
      matched = part.fallback[matched - 1]!;
      meter.steps += 1;
    }
    if (text[index] === needle[matched]) matched += 1;
    if (matched === needle.length) return index + 1 - needle.length;
  }
  return -1;
}

function hasAt(text: string, part: string, at: number, meter: MatchMeter): boolean {
  meter.steps += part.length;
  return text.startsWith(part, at);
}

/**
 * The slots' captured texts when the pattern covers the whole text, else null. Taking each
 * literal's leftmost place gives every slot its shortest capture: a later place would only leave
 * less room for the literals after it.
 */
export function matchWholeText(pattern: WholeTextPattern, text: string, meter: MatchMeter = { steps: 0 }): Record<string, string> | null {
  const { literals, slots } = pattern;
  const first = literals[0]!.text;
  const last = literals.at(-1)!.text;
  if (slots.length === 0) return text === first ? {} : null;
  const end = text.length - last.length;
  if (end < first.length || !hasAt(text, first, 0, meter) || !hasAt(text, last, end, meter)) return null;
  const values: Record<string, string> = {};
  let slotStart = first.length;
  for (let index = 0; index < slots.length; index += 1) {
    const next = literals[index + 1]!;
    const found = index === slots.length - 1 ? end : findLiteral(text, next, slotStart, end, meter);
    if (found < 0) return null;
    // A slot written twice keeps what its first occurrence took.
    if (!(slots[index]! in values)) values[slots[index]!] = text.slice(slotStart, found);
    slotStart = found + next.text.length;
  }
  return values;
}

export function fillSlots(template: string, values: Readonly<Record<string, unknown>>): string {
  return template.replace(SLOT, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(values, name)) return whole;
    const value = values[name];
    return value === undefined || value === null ? '' : String(value);
  });
}

export interface ServiceTextTranslator {
  translate(text: string | null | undefined, language: TranslationLanguage): string;
}

interface CompiledTables {
  combined: Map<string, string>;
  reverse: Map<string, string>;
  templates: Template[];
}

function compileTables(uiEnglish: MessageTable, serviceEnglish: MessageTable): CompiledTables {
  // A key present in both tables keeps its place and takes the service table's English.
  const combined = new Map<string, string>(Object.entries(uiEnglish));
  for (const [key, english] of Object.entries(serviceEnglish)) combined.set(key, english);

  // An English text shared by several keys maps back to the last of them.
  const reverse = new Map<string, string>();
  for (const [key, english] of combined) reverse.set(english, key);

  const templates: Template[] = [];
  for (const [key, english] of combined) {
    if (!key.includes('{{')) continue;
    templates.push({
      chinese: key,
      english,
      chinesePattern: compileWholeTextPattern(key),
      englishPattern: compileWholeTextPattern(english),
    });
  }
  const literalLength = (template: Template) => template.chinese.replace(SLOT, '').length;
  // Longest literal first, so the most specific template wins; the sort is stable for ties.
  templates.sort((a, b) => literalLength(b) - literalLength(a));
  return { combined, reverse, templates };
}

export function createServiceTextTranslator(uiEnglish: MessageTable, serviceEnglish: MessageTable): ServiceTextTranslator {
  // Built on the first text translated, not when the page's script runs: the tables are large and
  // the loading screen, drawn before any service text, needs none of it.
  let compiled: CompiledTables | undefined;
  return {
    translate(text, language) {
      if (!text) return '';
      const { combined, reverse, templates } = (compiled ??= compileTables(uiEnglish, serviceEnglish));
      const english = combined.get(text);
      if (english !== undefined) return language === 'en' ? english : text;
      const chinese = reverse.get(text);
      if (chinese !== undefined) return language === 'en' ? text : chinese;
      if (text.length > TEMPLATE_TEXT_LIMIT) return text;
      for (const template of templates) {
        const values = matchWholeText(template.chinesePattern, text) ?? matchWholeText(template.englishPattern, text);
        if (values) return fillSlots(language === 'en' ? template.english : template.chinese, values);
      }
      return text;
    },
  };
}
