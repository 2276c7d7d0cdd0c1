// Text lookup for the page. Every text is keyed by its Chinese source; "en" comes from the one
// English table that the native side shares. This module is its own preloaded script file, so
// the tables and the compiled templates are built once, before the first render.
import { createInstance, type i18n as I18n } from 'i18next';

import uiMessagesEnJson from '../../resources/messages/en.json';
import { ownValue } from './own-key';
import { serviceMessagesEn } from './service-messages';
import {
  createServiceTextTranslator,
  fillSlots,
  type MessageTable,
} from './service-text-translator';

export type Language = 'zh-CN' | 'en';
export const supportedLanguages: readonly Language[] = Object.freeze(['zh-CN', 'en'] as const);

export const uiMessagesEn: MessageTable = Object.freeze({ ...(uiMessagesEnJson as Record<string, string>) });
export const uiMessagesZh: MessageTable = Object.freeze(
  Object.fromEntries(Object.keys(uiMessagesEn).map((key) => [key, key])),
);
export { serviceMessagesEn };

export const i18n: I18n = createInstance();
void i18n.init({
  lng: 'zh-CN',
  fallbackLng: 'zh-CN',
  supportedLngs: [...supportedLanguages],
  ns: ['ui'],
  defaultNS: 'ui',
  keySeparator: false,
  nsSeparator: false,
  returnEmptyString: false,
  returnNull: false,
  interpolation: { escapeValue: false },
  resources: { 'zh-CN': { ui: uiMessagesZh }, en: { ui: uiMessagesEn } },
  initAsync: false,
});

export function normalizeLanguage(value: unknown): Language {
  return typeof value === 'string' && /^en(?:[-_]|$)/i.test(value) ? 'en' : 'zh-CN';
}

export function currentLanguage(): Language {
  return normalizeLanguage(i18n.resolvedLanguage ?? i18n.language);
}

const tables: Record<Language, MessageTable> = { 'zh-CN': uiMessagesZh, en: uiMessagesEn };

// Looked up directly rather than through i18next's own t, so that a text holding "$t(" or a value
// named like one of its options ("lng", "context") is never reinterpreted; a key the service sent,
// such as "constructor", finds only the tables' own entries.
export function t(key: string, values?: Readonly<Record<string, unknown>>): string {
  const text = ownValue(tables[currentLanguage()], key) || ownValue(uiMessagesZh, key) || key;
  return values ? fillSlots(text, values) : text;
}

const serviceTexts = createServiceTextTranslator(uiMessagesEn, serviceMessagesEn);

export function translateServiceText(text: string | null | undefined): string {
  return serviceTexts.translate(text, currentLanguage());
}
