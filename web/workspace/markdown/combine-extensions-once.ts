// The markdown thread's stand-in for micromark's `combineExtensions` (the thread's build resolves
// the library's import to this module). micromark combines the syntax extensions anew for every
// parse, about a quarter of what parsing a short block costs, and the thread parses thousands of
// short blocks with the same extensions. The combination depends only on the extensions, and
// nothing changes it once made, so each list of extensions is combined once.
import type { Extension, NormalizedExtension } from 'micromark-util-types';

import { combineExtensions as combineAnew } from 'micromark-util-combine-extensions';

export { combineHtmlExtensions } from 'micromark-util-combine-extensions';

interface Kept {
  after: WeakMap<object, Kept>;
  combined?: NormalizedExtension;
}

const kept: Kept = { after: new WeakMap() };

/** The extensions combined, the same object for every list of the same extensions. */
export function combineExtensions(extensions: readonly Extension[]): NormalizedExtension {
  let node = kept;
  for (const extension of extensions) {
    let next = node.after.get(extension);
    if (!next) node.after.set(extension, (next = { after: new WeakMap() }));
    node = next;
  }
  return (node.combined ??= combineAnew(extensions));
}
