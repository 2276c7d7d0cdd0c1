// A markdown text's tree, from the markdown thread (markdown-parse-client.ts). While a changed
// text's parse is out, the tree of the text before stays (a streamed block keeps its formatting
// between deltas); an answer for a text that has changed since is dropped.
import type { Root } from 'hast';
import { useEffect, useState } from 'react';

import { markdownParser } from './markdown-parse-client';
import { TREE_DEPTH_LIMIT, treeDepth } from './tree-depth';
import type { ParsedTree } from './parse-request';

export interface ParsedMarkdown {
  /** The tree to draw; null when the text is drawn as it is. */
  tree: Root | null;
  /** Whether the text's own parse is still out (the tree, if any, is of an earlier text). */
  pending: boolean;
}

// The thread's tree is outside data too: the page draws it only as deep as it can.
const drawable = (tree: ParsedTree): ParsedTree => (tree && treeDepth(tree) <= TREE_DEPTH_LIMIT ? tree : null);

interface Answer {
  /** The text the tree is of; undefined before any answer. */
  source: string | undefined;
  tree: Root | null;
}

export function useParsedMarkdown(source: string | null): ParsedMarkdown {
  const parser = markdownParser();
  const keptAnswer = (): Answer | null => {
    const kept = source === null ? undefined : parser.cached({ kind: 'block', source });
    return kept === undefined ? null : { source: source!, tree: drawable(kept) };
  };
  const [answer, setAnswer] = useState<Answer>(() => keptAnswer() ?? { source: undefined, tree: null });
  let current = answer;
  if (source !== null && answer.source !== source) {
    // A text parsed before is drawn at once (one more render of this block only).
    const kept = keptAnswer();
    if (kept) {
      current = kept;
      setAnswer(kept);
    }
  }
  const settled = source === null || current.source === source;
  useEffect(() => {
    if (settled || source === null) return undefined;
    return parser.parse({ kind: 'block', source }, (tree) => setAnswer({ source, tree: drawable(tree) }));
  }, [parser, settled, source]);
  if (source === null) return { tree: null, pending: false };
  return { tree: current.tree, pending: !settled };
}
