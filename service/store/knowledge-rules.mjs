// The checks the knowledge library applies to what the page sends: category paths that are also
// safe folder names on Windows, and the size limits of names, summaries and bodies.

export const KNOWLEDGE_LIMITS = Object.freeze({ name: 120, description: 600, category: 240, bodyChars: 32_000, rulesChars: 24_000 });

const RESERVED_DEVICE = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i;
const FORBIDDEN = /[\\:\u0000-\u001f\u007f]/;

export function isCategoryPath(text) {
  if (typeof text !== 'string' || text.length < 1 || text.length > KNOWLEDGE_LIMITS.category || FORBIDDEN.test(text)) return false;
  return text.split('/').every((segment) =>
    segment !== '' && segment !== '.' && segment !== '..' && !segment.endsWith('.') && !/\s$/.test(segment) && !RESERVED_DEVICE.test(segment));
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUUID(value) {
  return typeof value === 'string' && UUID.test(value);
}

export function isRevision(value) {
  return typeof value === 'string' && /^[0-9a-f]{64}$/.test(value);
}
