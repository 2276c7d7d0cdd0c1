// GitHub-flavoured markdown for the parser: its syntax and its tree extensions, built once for the
// markdown thread's life (they hold no state) and shared by every parse. The page only reads
// markdown, so the extensions that would write it back are left out, and with them the whole
// markdown serialiser.
import { gfmFromMarkdown } from 'mdast-util-gfm';
import { gfm } from 'micromark-extension-gfm';

/** The syntax and tree extensions, for a parse of the markdown tree itself. */
export const gfmSyntax = { micromarkExtensions: [gfm()], fromMarkdownExtensions: [gfmFromMarkdown()] };
