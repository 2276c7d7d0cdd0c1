// Sign-in sessions, held in memory: a restart of the service signs everyone out (the desktop signs
// in again by itself). The cookie name carries the port because browsers share cookies between
// ports of one host, and two services on one computer must not overwrite each other's session.
import { randomBytes } from 'node:crypto';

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
  constructor(port) {
    this.cookieName = sessionCookieName(port);
    this.byToken = new Map();
    this.listeners = new Set();
  }

  /** @returns {string} the Set-Cookie value of a new session for userId */
  open(userId) {
    const token = randomBytes(32).toString('base64url');
    this.byToken.set(token, { userId, token });
    return `${this.cookieName}=${token}; Path=/; HttpOnly; SameSite=Strict`;
  }

  /** The session the request's cookie names, or undefined. */
  of(request) {
    const token = parseCookies(request.headers.cookie).get(this.cookieName);
    return token === undefined ? undefined : this.byToken.get(token);
  }

  /** Ends every session (of one user when userId is given) and tells the listeners. */
  expire(userId) {
    const ended = [];
    for (const [token, session] of this.byToken) {
      if (userId === undefined || session.userId === userId) {
        this.byToken.delete(token);
        ended.push(session);
      }
    }
    for (const listener of this.listeners) listener(ended);
    return ended.length;
  }

  onExpire(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
