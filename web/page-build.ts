// Build steps of the page document: the theme boot script and the loading screen's rules go inline
// into the head, the digests of every inline script are written beside the build so the service's
// content security policy can admit exactly those scripts and nothing else inline, and the page's
// stylesheet is linked so that it does not hold the loading screen's first frame: it loads at
// once but applies only when the page's script turns it on (see shell/page-style.ts).
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

import { PAGE_STYLE_ID } from './shell/page-style-link.ts';

const BOOT_MARKER = '<!-- theme-boot-script -->';
const LOADING_STYLE_MARKER = '<!-- loading-screen-style -->';
export const CSP_HASHES_FILE = 'csp-hashes.json';

export function inlineScripts(html: string): string[] {
  return [...html.matchAll(/<script\b(?![^>]*\bsrc\s*=)[^>]*>([\s\S]*?)<\/script>/gi)].map((match) => match[1] ?? '');
}

export function cspScriptHash(source: string): string {
  return `'sha256-${createHash('sha256').update(source, 'utf8').digest('base64')}'`;
}

/** Style rules as few bytes as they mean: no comments, no layout whitespace. */
export function compactCss(css: string): string {
  return css
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/\s*([{};,>])\s*/g, '$1')
    // Only after a colon: before one, a space is a descendant combinator (".a :focus").
    .replace(/:\s+/g, ':')
    .replace(/;}/g, '}')
    .trim();
}

/**
 * The built page's stylesheet link, loading for print only and named, so that it neither blocks
 * the first render nor holds back the page's script; the script applies it before it draws
 * anything but the loading screen.
 */
export function deferPageStylesheet(html: string): string {
  const links = [...html.matchAll(/<link\b[^>]*\brel="stylesheet"[^>]*>/g)];
  if (links.length !== 1) throw new Error(`the page document has ${links.length} stylesheet links, not one`);
  return html.replace(/<link\b(?=[^>]*\brel="stylesheet")/, `<link id="${PAGE_STYLE_ID}" media="print"`);
}

export function pageDocument(bootScriptPath: string, loadingStylePath: string): Plugin[] {
  const document: Plugin = {
    name: 'tarnwey-page-document',
    transformIndexHtml: {
      order: 'pre',
      handler(html) {
        for (const marker of [BOOT_MARKER, LOADING_STYLE_MARKER]) if (!html.includes(marker)) throw new Error(`index.html lacks ${marker}`);
        // The file's leading comment is for its readers, not for every page load.
        const script = readFileSync(bootScriptPath, 'utf8').replace(/^(?:\/\/.*\n)+/, '').trim();
        const style = compactCss(readFileSync(loadingStylePath, 'utf8'));
        return html.replace(BOOT_MARKER, () => `<script>${script}</script>`).replace(LOADING_STYLE_MARKER, () => `<style>${style}</style>`);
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
  // After the build has linked the stylesheet; the development server links none (its styles
  // come with the modules).
  const stylesheet: Plugin = {
    name: 'tarnwey-page-stylesheet',
    apply: 'build',
    transformIndexHtml: { order: 'post', handler: deferPageStylesheet },
  };
  return [document, stylesheet];
}
