// Serves the built page from dist/: index.html for "/" and for every path the page routes itself,
// the hashed assets with their content types, and never a file outside dist/.
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { extname, join, sep } from 'node:path';

import { contentSecurityPolicy, readInlineScriptDigests } from './content-policy.mjs';
import { SECURITY_HEADERS } from './respond.mjs';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.wasm': 'application/wasm',
  '.mp3': 'audio/mpeg',
  '.wav': 'audio/wav',
  '.ogg': 'audio/ogg',
};

export function contentTypeOf(path) {
  return CONTENT_TYPES[extname(path).toLowerCase()] ?? 'application/octet-stream';
}

/**
 * Maps a URL path to a file path inside distDir, or null when the path cannot name a file there
 * (bad escapes, NUL, backslashes, dot segments).
 */
export function resolveDistPath(distDir, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  const segments = decoded.split('/').filter((segment) => segment !== '');
  if (segments.some((segment) => segment === '.' || segment === '..')) return null;
  return join(distDir, ...segments);
}

async function regularFileInside(root, candidate) {
  try {
    const [realRoot, realCandidate] = await Promise.all([realpath(root), realpath(candidate)]);
    if (!realCandidate.startsWith(realRoot + sep)) return null;
    const info = await stat(realCandidate);
    return info.isFile() ? { path: realCandidate, size: info.size } : null;
  } catch {
    return null;
  }
}

function sendPlain(response, status, text) {
  response.writeHead(status, { ...SECURITY_HEADERS, 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(text);
}

/** Answers a GET or HEAD for a non-API path. */
export async function serveStatic(request, response, url, distDir) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.setHeader('Allow', 'GET, HEAD');
    sendPlain(response, 405, 'Method Not Allowed');
    return;
  }
  const candidate = resolveDistPath(distDir, url.pathname);
  if (candidate === null) {
    sendPlain(response, 400, 'Bad Request');
    return;
  }
  let file = url.pathname === '/' ? null : await regularFileInside(distDir, candidate);
  let isPage = false;
  if (file === null) {
    // A missing hashed asset is a real miss; everything else is a page route.
    if (url.pathname.startsWith('/assets/')) {
      sendPlain(response, 404, 'Not Found');
      return;
    }
    file = await regularFileInside(distDir, join(distDir, 'index.html'));
    isPage = true;
    if (file === null) {
      sendPlain(response, 404, 'The web page has not been built.');
      return;
    }
  }
  const type = contentTypeOf(file.path);
  const headers = {
    ...SECURITY_HEADERS,
    'Content-Type': type,
    'Content-Length': file.size,
    'Cache-Control': url.pathname.startsWith('/assets/') && !isPage
      ? 'public, max-age=31536000, immutable'
      : 'no-cache',
  };
  if (type.startsWith('text/html')) {
    headers['Content-Security-Policy'] = contentSecurityPolicy(readInlineScriptDigests(distDir));
  }
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  const stream = createReadStream(file.path);
  stream.on('error', () => response.destroy());
  stream.pipe(response);
}
