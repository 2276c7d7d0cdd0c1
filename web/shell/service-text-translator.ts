// Turns a text the local service sent, in Chinese or already in English, into either language.
// Everything is compiled once from the tables; a lookup is two hash probes and, only for texts
// that are no whole entry, a walk over the whole-text templates.

export type MessageTable = Readonly<Record<string, string>>;
export type TranslationLanguage = 'zh-CN' | 'en';

// Long service texts (task descriptions, logs) are never run against the template list.
export const TEMPLATE_TEXT_LIMIT = 8192;

const SLOT = /\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g;

interface WholeTextPattern {
  regex: RegExp;
  slots: string[];
}

interface Template {
  chinese: string;
  english: string;
  chinesePattern: WholeTextPattern;
  englishPattern: WholeTextPattern;
}

function escapeLiteral(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
}

// Literal parts match exactly; each slot takes as few characters as it can, line breaks included.
export function compileWholeTextPattern(template: string): WholeTextPattern {
  const slots: string[] = [];
  let source = '^';
  let last = 0;
  for (const match of template.matchAll(SLOT)) {
    source += escapeLiteral(template.slice(last, match.index));
    source += '([\\s\\S]*?)';
    slots.push(match[1]!);
    last = match.index! + match[0].length;
  }
  source += `${escapeLiteral(template.slice(last))}$`;
  return { regex: new RegExp(source), slots };
}

export function fillSlots(template: string, values: Readonly<Record<string, unknown>>): string {
  return template.replace(SLOT, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(values, name)) return whole;
    const value = values[name];
    return value === undefined || value === null ? '' : String(value);
  });
}

function captures(pattern: WholeTextPattern, text: string): Record<string, string> | null {
  const match = pattern.regex.exec(text);
  if (!match) return null;
  const values: Record<string, string> = {};
  pattern.slots.forEach((name, index) => {
    // A slot written twice keeps what its first occurrence took.
    if (!(name in values)) values[name] = match[index + 1] ?? '';
  });
  return values;
}

export interface ServiceTextTranslator {
  translate(text: string | null | undefined, language: TranslationLanguage): string;
}

export function createServiceTextTranslator(uiEnglish: MessageTable, serviceEnglish: MessageTable): ServiceTextTranslator {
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

  return {
    translate(text, language) {
      if (!text) return '';
      const english = combined.get(text);
      if (english !== undefined) return language === 'en' ? english : text;
      const chinese = reverse.get(text);
      if (chinese !== undefined) return language === 'en' ? text : chinese;
      if (text.length > TEMPLATE_TEXT_LIMIT) return text;
      for (const template of templates) {
        const values = captures(template.chinesePattern, text) ?? captures(template.englishPattern, text);
        if (values) return fillSlots(language === 'en' ? template.english : template.chinese, values);
      }
      return text;
    },
  };
}
