/// <reference types="vitest/config" />
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

import { pageDocument } from './page-build.ts';
import { soundClips } from './sound-clips.ts';
import { startupCompileHint } from './startup-compile-hint.ts';

const webRoot = fileURLToPath(new URL('.', import.meta.url));
const inWeb = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// The message lookup and the desktop bridge are script files of their own, preloaded by the page,
// so the application chunk can change without invalidating them and the lookup is ready first.
const officeMessages = /[\\/](web[\\/]shell[\\/](messages|service-messages|service-text-translator|error-texts)\.ts|resources[\\/]messages[\\/]en\.json|node_modules[\\/]i18next[\\/])/;
const bridgeModule = /[\\/]web[\\/]shell[\\/]bridge-core\.ts$/;
// The PDF viewer and the engine's display layer load together, only with the first PDF.
const pdfPreview = /[\\/](web[\\/]files[\\/]pdf-page-viewer[\\/]|node_modules[\\/]pdfjs-dist[\\/])/;

/** A worker build's plugin that resolves `library` to `target`, except in `target` itself. */
const workerResolves = (name: string, library: string, target: string) => ({
  name,
  enforce: 'pre' as const,
  resolveId: (source: string, importer?: string) => (source === library && importer !== target ? target : null),
});

// The markdown parser's entity decoder has a build for browsers that decodes through the document,
// which a worker does not have: workers take its plain build.
const workerEntityDecoder = workerResolves(
  'worker-entity-decoder',
  'decode-named-character-reference',
  inWeb('../node_modules/decode-named-character-reference/index.js'),
);

// The markdown thread parses thousands of short blocks with the same syntax extensions: it combines
// them once (workspace/markdown/combine-extensions-once.ts) rather than for every parse.
const workerCombinedExtensions = workerResolves(
  'worker-combined-extensions',
  'micromark-util-combine-extensions',
  inWeb('./workspace/markdown/combine-extensions-once.ts'),
);

// The markdown thread walks every tree it parses twice, without the library naming each node's
// visit as it goes (workspace/markdown/visit-parents-unnamed.ts).
const workerUnnamedVisits = workerResolves('worker-unnamed-visits', 'unist-util-visit-parents', inWeb('./workspace/markdown/visit-parents-unnamed.ts'));

export default defineConfig(({ command }) => ({
  root: webRoot,
  base: '/',
  // The page of a build states the platform it is built for (see shell/build-platform.ts); tests
  // and the development server leave it out and choose per test.
  define: command === 'build' ? { __TARNWEY_BUILD_PLATFORM__: JSON.stringify(process.platform === 'win32' ? 'windows' : 'linux') } : {},
  plugins: [react(), pageDocument(inWeb('./shell/boot-theme.js'), inWeb('./app/loading-screen.css')), soundClips(), startupCompileHint()],
  worker: { plugins: () => [workerEntityDecoder, workerCombinedExtensions, workerUnnamedVisits] },
  build: {
    outDir: inWeb('../dist'),
    emptyOutDir: true,
    // Every browser the page runs in knows module preloading; the polyfill would only add script.
    // A view loaded on demand fetches its modules through its own imports, not through preload
    // links put in the document first: putting them there is work on the page's thread (tens of
    // milliseconds for a view), and the page fetches every such view ahead while idle anyway.
    modulePreload: { polyfill: false, resolveDependencies: (_file, dependencies, { hostType }) => (hostType === 'js' ? [] : dependencies) },
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            { name: 'office-messages', test: officeMessages },
            { name: 'bridge', test: bridgeModule },
            // Only the viewer and the engine themselves: pulling their dependencies in would move
            // React into this chunk and so the whole viewer into the first load.
            { name: 'pdf-preview', test: pdfPreview, includeDependenciesRecursively: false },
          ],
        },
      },
    },
  },
  test: {
    root: webRoot,
    environment: 'jsdom',
    globals: true,
    include: ['**/*.test.{ts,tsx}'],
    setupFiles: [inWeb('./shell/test-support/setup.ts'), inWeb('./workspace/markdown/test-support/in-process-parser.ts')],
    // The deadlines only catch a hung test; a loaded machine (several builds at once) must not
    // turn a slow render into a failure, nor starve the workers it starts.
    testTimeout: 30_000,
    hookTimeout: 30_000,
    maxWorkers: '50%',
  },
}));
