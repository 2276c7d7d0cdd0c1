// Sign-in sessions, held in memory: a restart of the service signs everyone out (the desktop signs
// in again by itself). The cookie name carries the port because browsers share cookies between
// ports of one host, and two services on one computer must not overwrite each other's session.
// A session that has not been used for a while ends, so a cookie left in a forgotten browser does
// not stay a key to the workspace for ever.
import { randomBytes } from 'node:crypto';

export const DEFAULT_SESSION_IDLE_MS = 12 * 60 * 60 * 1000;

export function sessionCookieName(port) {
  return `tarnwey_session_${port}`;
}

export function parseCookies(header) {
  const cookies = new Map();
  if (typeof header !== 'string') return cookies;
  for (const part of header.split(';')) {
    const separator = part.indexOf('=');
    if (separator <= 0) continue;
    const name = part.slice(0, separator).trim();
    const value = part.slice(separator + 1).trim();
    if (!cookies.has(name)) cookies.set(name, value);
  }
  return cookies;
}

export class Sessions {
  /**
   * @param {number} port
   * @param {{ now?: () => number, idleMs?: number }} options
   */
  constructor(port, { now = Date.now, idleMs = DEFAULT_SESSION_IDLE_MS } = {}) {
    this.cookieName = sessionCookieName(port);
    this.now = now;
    this.idleMs = idleMs;
    this.byToken = new Map();
    this.listeners = new Set();
  }

  /**
   * @param {{ desktop?: boolean }} options desktop: opened with the desktop's token, so the
   *   person at this computer's own window makes its calls (only it may write to local paths).
   * @returns {string} the Set-Cookie value of a new session for userId
   */
  open(userId, { desktop = false } = {}) {
    this.sweep();
    const token = randomBytes(32).toString('base64url');
    this.byToken.set(token, { userId, token, desktop, usedAt: this.now() });
    return `${this.cookieName}=${token}; Path=/; HttpOnly; SameSite=Strict`;
  }

  /** The session the request's cookie names, or undefined; using a session keeps it alive. */
  of(request) {
    const token = parseCookies(request.headers.cookie).get(this.cookieName);
    const session = token === undefined ? undefined : this.byToken.get(token);
    if (session === undefined) return undefined;
    if (this.#idle(session)) {
      this.#end([session]);
      return undefined;
    }
    session.usedAt = this.now();
    return session;
  }

  /** Ends every session (of one user when userId is given) and tells the listeners. */
  expire(userId) {
    return this.#end([...this.byToken.values()].filter((session) => userId === undefined || session.userId === userId));
  }

  /** Ends the sessions that have been idle too long (their event streams with them). */
  sweep() {
    return this.#end([...this.byToken.values()].filter((session) => this.#idle(session)));
  }

  #idle(session) {
    return this.now() - session.usedAt >= this.idleMs;
  }

  #end(sessions) {
    if (sessions.length === 0) return 0;
    for (const session of sessions) this.byToken.delete(session.token);
    for (const listener of this.listeners) listener(sessions);
    return sessions.length;
  }

  onExpire(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
