// The scripts the page runs as it starts (the entry and what it imports statically) are marked for
// the script engine to compile whole as they load, on its own thread. Compiled on first call
// instead, each function of a view is compiled on the page's thread the first time that view draws:
// about 12 ms of the first conversation's opening, inside the transition that must draw it at once.
// Views loaded on demand are left to compile as they are used: much of them may never run.
import type { Plugin } from 'vite';

/** The comment that asks Chromium's engine to compile every function of a script as it loads. */
export const COMPILE_HINT = '//# allFunctionsCalledOnLoad\n';

interface BuiltChunk {
  type: 'chunk';
  fileName: string;
  isEntry: boolean;
  imports: readonly string[];
  code: string;
}

/** The file names of the entry chunks and of every chunk they import statically. */
export function startupChunks(chunks: readonly BuiltChunk[]): Set<string> {
  const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const found = new Set<string>();
  const pending = chunks.filter((chunk) => chunk.isEntry).map((chunk) => chunk.fileName);
  while (pending.length > 0) {
    const name = pending.pop()!;
    if (found.has(name) || !byName.has(name)) continue;
    found.add(name);
    pending.push(...byName.get(name)!.imports);
  }
  return found;
}

export function startupCompileHint(): Plugin {
  return {
    name: 'startup-compile-hint',
    apply: 'build',
    // After the minifier, which would drop the comment, and after the build's own additions to the
    // top of a chunk: the engine looks for it at the very top of a script. (The build writes no
    // source maps, which the added line would put one line off.)
    generateBundle: {
      order: 'post',
      handler(_options, bundle) {
        const chunks = Object.values(bundle).filter((output): output is typeof output & BuiltChunk => output.type === 'chunk');
        const startup = startupChunks(chunks);
        for (const chunk of chunks) if (startup.has(chunk.fileName)) chunk.code = COMPILE_HINT + chunk.code;
      },
    },
  };
}
