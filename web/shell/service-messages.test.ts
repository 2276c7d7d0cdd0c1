// @vitest-environment node
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

import { serviceMessagesEn } from './service-messages';

// The service keeps every text it writes into an error body in one frozen table.
const serviceTextsPath = fileURLToPath(new URL('../../service/http/texts.mjs', import.meta.url));
const { texts: serviceTexts } = (await import(/* @vite-ignore */ serviceTextsPath)) as { texts: Record<string, string> };

const slots = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort().join();

describe('serviceMessagesEn', () => {
  it('uses the slots of its key in every English text', () => {
    const mismatched = Object.entries(serviceMessagesEn).filter(([key, english]) => slots(key) !== slots(english));
    expect(mismatched).toEqual([]);
  });

  it('has no key made only of digits, which would lose its place in the table', () => {
    expect(Object.keys(serviceMessagesEn).filter((key) => /^\d+$/.test(key))).toEqual([]);
  });

  it('holds every text the local service writes into an error body', () => {
    const missing = Object.values(serviceTexts).filter((text) => !(text in serviceMessagesEn));
    expect(missing).toEqual([]);
  });
});
