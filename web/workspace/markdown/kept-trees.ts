// The answers of the markdown thread kept for texts drawn again (a conversation opened anew), by
// their request's key, up to a number of characters of those keys: the oldest kept goes first.
import type { ParsedTree } from './parse-request';

export interface KeptTrees {
  get(key: string): ParsedTree | undefined;
  keep(key: string, tree: ParsedTree): void;
}

export function createKeptTrees(limit: number): KeptTrees {
  const kept = new Map<string, ParsedTree>();
  let characters = 0;
  return {
    get: (key) => kept.get(key),
    keep(key, tree) {
      if (key.length > limit) return;
      if (kept.delete(key)) characters -= key.length;
      kept.set(key, tree);
      characters += key.length;
      for (const oldest of kept.keys()) {
        if (characters <= limit) break;
        kept.delete(oldest);
        characters -= oldest.length;
      }
    },
  };
}
