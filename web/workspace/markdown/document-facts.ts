// What the markdown thread says a block holds of what reaches other blocks (markdown-document.ts):
// its definitions, each written as a line the parser reads the same, and the footnotes it calls.
// The answer is a tree with nothing to draw that carries them.
import type { Root } from 'hast';

import type { ParsedTree } from './parse-request';

export interface LinkDefinition {
  /** The label as the parser compares labels. */
  id: string;
  /** The first word of the label, as `referenceWords` gives it. */
  word: string;
  line: string;
}

export interface DefinitionFacts {
  links: LinkDefinition[];
  /** Footnote definitions, by the identifier a call names them with. */
  footnotes: LinkDefinition[];
  /** Whether the text holds nothing but definitions: it draws nothing, not even a line break. */
  empty: boolean;
}

export interface Facts {
  definitions?: DefinitionFacts;
  /** The footnotes called, in order, by their identifiers. */
  calls?: string[];
}

export const factsTree = (facts: Facts): Root => ({ type: 'root', children: [], data: { facts } as Root['data'] });

/** The facts an answer carries; null when the text could not be read. */
export const readFacts = (tree: ParsedTree): Facts | null => ((tree?.data as { facts?: Facts } | undefined)?.facts ?? null);
