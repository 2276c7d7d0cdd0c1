// Reply helpers: every answer under "/api" is JSON, failures as {error, queueConfirmation?}.
import { texts } from './texts.mjs';

const SECURITY_HEADERS = {
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  'Cache-Control': 'no-store',
};

export class HttpError extends Error {
  constructor(status, error, extra = {}) {
    super(error);
    this.status = status;
    this.body = { error, ...extra };
  }
}

export function sendJson(response, status, value, headers = {}) {
  const body = JSON.stringify(value ?? null);
  response.writeHead(status, {
    ...SECURITY_HEADERS,
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    ...headers,
  });
  response.end(body);
}

export function sendError(response, status, error, extra = {}) {
  sendJson(response, status, { error, ...extra });
}

export function sendFailure(response, failure) {
  if (failure instanceof HttpError) {
    sendJson(response, failure.status, failure.body);
    return;
  }
  sendError(response, 500, texts.internalError);
}

export const DEFAULT_BODY_LIMIT = 16 * 1024 * 1024;
// Anyone who can reach the port may call the sign-in routes; their forms are a few fields.
export const SIGNED_OUT_BODY_LIMIT = 16 * 1024;

/** Reads a JSON request body; an empty body counts as {}. */
export function readJsonBody(request, limit = DEFAULT_BODY_LIMIT) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let refused = false;
    request.on('data', (chunk) => {
      if (refused) return;
      size += chunk.length;
      if (size > limit) {
        refused = true;
        reject(new HttpError(413, texts.bodyTooLarge));
        return;
      }
      chunks.push(chunk);
    });
    request.on('error', (error) => { if (!refused) reject(error); });
    request.on('end', () => {
      if (refused) return;
      const text = Buffer.concat(chunks).toString('utf8');
      if (text.trim() === '') {
        resolve({});
        return;
      }
      try {
        resolve(JSON.parse(text));
      } catch {
        reject(new HttpError(400, texts.invalidBody));
      }
    });
  });
}

export { SECURITY_HEADERS };
