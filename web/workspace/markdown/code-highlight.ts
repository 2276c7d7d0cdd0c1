// Highlights fenced code blocks that name a registered language, with one set of grammars for
// the page's life (building them is far dearer than highlighting). Loaded on demand.
import type { Element, ElementContent, Root } from 'hast';
import { common, createLowlight } from 'lowlight';

import { hastText } from './hast-text';

const lowlight = createLowlight(common);

function classes(element: Element): string[] {
  const value: unknown = element.properties.className;
  if (Array.isArray(value)) return value.map(String);
  return typeof value === 'string' ? value.split(' ') : [];
}

/** The fence's language, or null for none, "no-highlight" or an unregistered one. */
export function fenceLanguage(code: Element): string | null {
  let name: string | null = null;
  for (const value of classes(code)) {
    if (value === 'no-highlight' || value === 'nohighlight') return null;
    if (name === null && value.startsWith('language-')) name = value.slice(9);
    else if (name === null && value.startsWith('lang-')) name = value.slice(5);
  }
  return name !== null && lowlight.registered(name) ? name : null;
}

// Iterative: the tree's depth comes from the text it was parsed from.
function visit(root: Root): void {
  const pending: (Root | Element)[] = [root];
  while (pending.length > 0) {
    for (const child of pending.pop()!.children) {
      if (child.type !== 'element') continue;
      const code = child.tagName === 'pre' ? child.children.find((entry): entry is Element => entry.type === 'element' && entry.tagName === 'code') : undefined;
      if (!code) {
        pending.push(child);
        continue;
      }
      const language = fenceLanguage(code);
      if (language === null) continue;
      const tree = lowlight.highlight(language, hastText(code), { prefix: 'hljs-' });
      code.properties.className = [...classes(code), 'hljs'];
      code.children = tree.children as ElementContent[];
    }
  }
}

export default function codeHighlight() {
  return (tree: Root) => visit(tree);
}
