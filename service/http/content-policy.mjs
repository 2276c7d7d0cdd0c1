// The content security policy of the built page: its own files, plus the inline boot script
// admitted by the digests the web build writes beside it ("csp-hashes.json").
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const DIGEST = /^'sha(256|384|512)-[A-Za-z0-9+/]+={0,2}'$/;

/** Reads the digests of the inline scripts; anything absent or malformed admits none. */
export function readInlineScriptDigests(distDir) {
  let parsed;
  try {
    parsed = JSON.parse(readFileSync(join(distDir, 'csp-hashes.json'), 'utf8'));
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter((entry) => typeof entry === 'string' && DIGEST.test(entry));
}

export function contentSecurityPolicy(inlineScriptDigests) {
  // WebAssembly for the PDF engine's image decoders; JavaScript eval stays refused.
  const scripts = ["'self'", "'wasm-unsafe-eval'", ...inlineScriptDigests].join(' ');
  return [
    "default-src 'self'",
    `script-src ${scripts}`,
    "worker-src 'self'",
    // React applies style props through the style object; the stylesheet is a file. Style
    // attributes written by libraries are harmless enough not to break on them.
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    "media-src 'self' blob:",
    "connect-src 'self'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'self'",
    "frame-ancestors 'none'",
  ].join('; ');
}
