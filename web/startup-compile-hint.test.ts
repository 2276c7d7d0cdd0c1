// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { COMPILE_HINT, startupCompileHint } from './startup-compile-hint';

const chunk = (fileName: string, imports: string[], isEntry = false) => ({ type: 'chunk' as const, fileName, imports, isEntry, code: `/*${fileName}*/` });

describe('the compile hint of the scripts the page starts with', () => {
  it('marks the entry and what it imports statically, through shared chunks, and nothing loaded on demand', () => {
    const bundle = {
      'index.js': chunk('index.js', ['react.js', 'messages.js'], true),
      'react.js': chunk('react.js', ['runtime.js']),
      'messages.js': chunk('messages.js', ['runtime.js']),
      'runtime.js': chunk('runtime.js', []),
      // A view loaded on demand imports the shared chunks too: that does not make it part of the start.
      'Palette.js': chunk('Palette.js', ['react.js', 'palette-rows.js']),
      'palette-rows.js': chunk('palette-rows.js', []),
      'index.css': { type: 'asset' as const, fileName: 'index.css', source: '.a{}' },
    };
    const { handler } = startupCompileHint().generateBundle as { handler: (options: unknown, bundle: unknown) => void };
    handler({}, bundle);
    const hinted = Object.values(bundle).filter((output) => output.type === 'chunk' && output.code.startsWith(COMPILE_HINT));
    expect(hinted.map((output) => output.fileName).sort()).toEqual(['index.js', 'messages.js', 'react.js', 'runtime.js']);
    expect(bundle['index.js'].code).toBe(`${COMPILE_HINT}/*index.js*/`);
    expect(bundle['Palette.js'].code).toBe('/*Palette.js*/');
    expect(bundle['index.css'].source).toBe('.a{}');
  });
});
