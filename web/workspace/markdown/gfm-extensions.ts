// GitHub-flavoured markdown for the block parser. The plugin builds its syntax and tree extensions
// anew each time it is attached, and every drawn block attaches it to a processor of its own; the
// extensions hold no state, so they are built once for the page's life and shared.
import type { Options } from 'react-markdown';
import remarkGfm from 'remark-gfm';

type ProcessorData = Record<string, unknown>;
const EXTENSION_LISTS = ['micromarkExtensions', 'fromMarkdownExtensions', 'toMarkdownExtensions'] as const;

const built: ProcessorData = {};
(remarkGfm as (this: { data(): ProcessorData }) => void).call({ data: () => built });

function remarkGfmShared(this: { data(): ProcessorData }): void {
  const data = this.data();
  for (const list of EXTENSION_LISTS) {
    const extensions = (built[list] as unknown[] | undefined) ?? [];
    const current = data[list];
    if (Array.isArray(current)) current.push(...extensions);
    else data[list] = [...extensions];
  }
}

export const gfmPlugins: Options['remarkPlugins'] = [remarkGfmShared as NonNullable<Options['remarkPlugins']>[number]];
