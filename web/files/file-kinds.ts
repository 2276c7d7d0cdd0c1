// How the preview shows a file, told by its name alone: media straight from the file's bytes,
// documents through the pages the local service renders.
import { ownValue } from '../shell/own-key';
export { formatFileSize } from '../records/file-size';

export type MediaKind = 'image' | 'audio' | 'video';
export type DocumentKind = 'pdf' | 'word' | 'table' | 'markdown' | 'text';

/** The part after the last ".", lower-cased; a name without one is taken whole. */
export function fileExtension(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}

const mediaKinds: Readonly<Record<string, MediaKind>> = {
  png: 'image', jpg: 'image', jpeg: 'image', gif: 'image', webp: 'image',
  mp3: 'audio', wav: 'audio', ogg: 'audio', m4a: 'audio', flac: 'audio',
  mp4: 'video', webm: 'video', mov: 'video',
};

const textExtensions =
  'txt log json jsonl yaml yml xml html htm svg mdx js jsx ts tsx css py rs go java c h cpp sh ps1 toml ini sql'.split(' ');

const documentKinds: Readonly<Record<string, DocumentKind>> = {
  pdf: 'pdf',
  docx: 'word',
  xlsx: 'table', csv: 'table', tsv: 'table',
  md: 'markdown',
  ...Object.fromEntries(textExtensions.map((extension) => [extension, 'text' as const])),
};

// A name without any "." (a "txt" as much as a "Makefile") has no kind.
function lookup<T>(table: Readonly<Record<string, T>>, name: string): T | undefined {
  if (!name.includes('.')) return undefined;
  const extension = fileExtension(name);
  return ownValue(table, extension);
}

export function mediaKindOf(name: string): MediaKind | undefined {
  return lookup(mediaKinds, name);
}

export function documentKindOf(name: string): DocumentKind | undefined {
  return lookup(documentKinds, name);
}
