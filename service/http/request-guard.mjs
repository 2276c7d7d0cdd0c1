// The service listens on loopback only, but a page on another site can still reach it through the
// browser (DNS rebinding, cross-site requests). Every request must name our own address as Host,
// and a request that carries an Origin must come from our own origin.

/** @returns {boolean} */
export function isOwnHost(hostHeader, port) {
  if (typeof hostHeader !== 'string') return false;
  return hostHeader.toLowerCase() === `127.0.0.1:${port}`;
}

/** An absent Origin is admitted (plain navigations and same-origin GETs omit it). */
export function isOwnOrigin(originHeader, port) {
  if (originHeader === undefined) return true;
  return originHeader === `http://127.0.0.1:${port}`;
}

export function isTrustedRequest(request, port) {
  const origin = request.headers.origin;
  if (Array.isArray(origin)) return false;
  return isOwnHost(request.headers.host, port) && isOwnOrigin(origin, port);
}

/** JSON calls must carry the request mark; a cross-site form or image cannot set it. */
export function hasRequestMark(request) {
  return request.headers['x-tarnwey-request'] === '1';
}
