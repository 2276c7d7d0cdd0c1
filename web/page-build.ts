// Build steps of the page document: the theme boot script goes inline into the head, the loading
// screen's wordmark into the root element (shown from the first paint until the page draws), and the
// digests of every inline script are written beside the build so the service's content security
// policy can admit exactly those scripts and nothing else inline.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

import { wordmarkMarkup } from './shell/wordmark-art.ts';

const BOOT_MARKER = '<!-- theme-boot-script -->';
const LOADING_MARKER = '<!-- loading-screen -->';
const { productName } = JSON.parse(readFileSync(new URL('../config/app-identity.json', import.meta.url), 'utf8')) as { productName: string };
export const CSP_HASHES_FILE = 'csp-hashes.json';

export function inlineScripts(html: string): string[] {
  return [...html.matchAll(/<script\b(?![^>]*\bsrc\s*=)[^>]*>([\s\S]*?)<\/script>/gi)].map((match) => match[1] ?? '');
}

export function cspScriptHash(source: string): string {
  return `'sha256-${createHash('sha256').update(source, 'utf8').digest('base64')}'`;
}

export function pageDocument(bootScriptPath: string): Plugin {
  return {
    name: 'tarnwey-page-document',
    transformIndexHtml: {
      order: 'pre',
      handler(html) {
        for (const marker of [BOOT_MARKER, LOADING_MARKER]) if (!html.includes(marker)) throw new Error(`index.html lacks ${marker}`);
        // The file's leading comment is for its readers, not for every page load.
        const script = readFileSync(bootScriptPath, 'utf8').replace(/^(?:\/\/.*\n)+/, '').trim();
        return html
          .replace(BOOT_MARKER, () => `<script>${script}</script>`)
          .replace(LOADING_MARKER, () => `<div class="loading" aria-busy="true"><div class="loading-brand">${wordmarkMarkup(productName)}</div></div>`);
      },
    },
    writeBundle(options) {
      const dir = options.dir;
      if (!dir) return;
      const html = readFileSync(join(dir, 'index.html'), 'utf8');
      const hashes = inlineScripts(html).map(cspScriptHash);
      writeFileSync(join(dir, CSP_HASHES_FILE), `${JSON.stringify(hashes)}\n`);
    },
  };
}
