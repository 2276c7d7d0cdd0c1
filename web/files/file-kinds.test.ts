import { describe, expect, it } from 'vitest';

import { documentKindOf, formatFileSize, mediaKindOf } from './file-kinds';

describe('file kinds and sizes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KiB'],
    [1536, '1.5 KiB'],
    [1_048_575, '1024.0 KiB'],
    [1_048_576, '1.0 MiB'],
    [209_715_200, '200.0 MiB'],
    [1_048_576_000, '1000.0 MiB'],
  ])('%i bytes read %s', (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  it.each([
    ['Report.PDF', undefined, 'pdf'],
    ['notes.mdx', undefined, 'text'],
    ['notes.md', undefined, 'markdown'],
    ['data.csv', undefined, 'table'],
    ['sheet.xlsx', undefined, 'table'],
    ['letter.docx', undefined, 'word'],
    ['letter.doc', undefined, undefined],
    ['logo.svg', undefined, 'text'],
    ['photo.JPEG', 'image', undefined],
    ['clip.mov', 'video', undefined],
    ['song.flac', 'audio', undefined],
    ['Makefile', undefined, undefined],
    ['txt', undefined, undefined],
  ])('%s is media %s and document %s', (name, media, document) => {
    expect(mediaKindOf(name)).toBe(media);
    expect(documentKindOf(name)).toBe(document);
  });
});
