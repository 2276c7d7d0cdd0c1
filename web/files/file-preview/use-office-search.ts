// Literal, case-insensitive search of what the preview shows, painted with the named highlight
// "office-search"; a PDF page's text layer arrives later, so changes of the content search again.
import { type RefObject, useEffect, useState } from 'react';

import { literalPattern } from '../../workspace/search/highlights';
import { MAX_SEARCH_MATCHES } from './preview-rules';

const SEARCHED = '.office-word, .office-markdown, .office-text, .textLayer';

interface HighlightRegistry {
  set: (name: string, value: unknown) => void;
  delete: (name: string) => void;
}

function highlightRegistry(): { registry: HighlightRegistry; Highlight: new (...ranges: Range[]) => unknown } | null {
  const registry = (globalThis.CSS as unknown as { highlights?: HighlightRegistry } | undefined)?.highlights;
  const Highlight = (globalThis as unknown as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  return registry && Highlight ? { registry, Highlight } : null;
}

/** The ranges of the query in the text nodes of the outermost searched elements, at most 200. */
export function findMatches(root: Element, query: string, limit = MAX_SEARCH_MATCHES): Range[] {
  const pattern = literalPattern(query);
  if (!pattern) return [];
  const outermost = [...root.querySelectorAll(SEARCHED)].filter((element) => !element.parentElement?.closest(SEARCHED));
  const ranges: Range[] = [];
  for (const element of outermost) {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const match of (node.nodeValue ?? '').matchAll(pattern)) {
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        ranges.push(range);
        if (ranges.length >= limit) return ranges;
      }
    }
  }
  return ranges;
}

export function useOfficeSearch(content: RefObject<HTMLElement | null>, query: string, enabled: boolean): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    const platform = highlightRegistry();
    const root = content.current;
    if (!platform || !root || !enabled || query === '') {
      setCount(0);
      return undefined;
    }
    const paint = () => {
      const ranges = findMatches(root, query);
      platform.registry.set('office-search', new platform.Highlight(...ranges));
      setCount(ranges.length);
    };
    paint();
    const observer = new MutationObserver(paint);
    observer.observe(root, { childList: true, subtree: true, characterData: true });
    return () => {
      observer.disconnect();
      platform.registry.delete('office-search');
    };
  }, [content, enabled, query]);
  return count;
}
