// The one way to put a dynamic value into a service path: every value becomes exactly one
// encoded segment, so an id holding "/", "?", "#" or ".." can never reach another route.
//   apiPath`/tasks/${id}/stop`   or   apiPath('/tasks', id, 'stop')
// In the tag form only the interpolated values are encoded; in the call form the first argument
// is the fixed prefix and every further argument is one segment.

export type PathValue = string | number;

export function encodePathSegment(value: PathValue): string {
  const text = String(value);
  if (typeof value === 'number' && !Number.isFinite(value)) throw new TypeError(`Invalid path segment: ${text}`);
  // "." and ".." would be resolved away by URL parsing; an empty segment would change the route.
  if (text === '' || text === '.' || text === '..') throw new TypeError(`Invalid path segment: "${text}"`);
  return encodeURIComponent(text);
}

export function apiPath(strings: TemplateStringsArray, ...values: PathValue[]): string;
export function apiPath(prefix: string, ...segments: PathValue[]): string;
export function apiPath(first: TemplateStringsArray | string, ...values: PathValue[]): string {
  if (typeof first === 'string') {
    return [first.replace(/\/+$/, ''), ...values.map(encodePathSegment)].join('/');
  }
  let path = first[0] ?? '';
  values.forEach((value, index) => {
    path += encodePathSegment(value) + (first[index + 1] ?? '');
  });
  return path;
}
