// GitHub-flavoured markdown for the block parser: its syntax and its tree extensions, built once for
// the page's life (they hold no state) and shared by every drawn block's processor. The page only
// reads markdown, so the extensions that would write it back are left out, and with them the whole
// markdown serialiser.
import { gfmFromMarkdown } from 'mdast-util-gfm';
import { gfm } from 'micromark-extension-gfm';
import type { Options } from 'react-markdown';

type ProcessorData = Record<string, unknown>;

/** The syntax and tree extensions, for a parse of the markdown tree itself. */
export const gfmSyntax = { micromarkExtensions: [gfm()], fromMarkdownExtensions: [gfmFromMarkdown()] };

function remarkGfmShared(this: { data(): ProcessorData }): void {
  const data = this.data();
  for (const [list, extensions] of Object.entries(gfmSyntax)) {
    const current = data[list];
    if (Array.isArray(current)) current.push(...extensions);
    else data[list] = [...extensions];
  }
}

export const gfmPlugins: Options['remarkPlugins'] = [remarkGfmShared as NonNullable<Options['remarkPlugins']>[number]];
