// Shared by the service's tests: a server on a temporary data directory and a raw HTTP client
// that controls every header (fetch would refuse to set Host).
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

import { startServer } from './server.mjs';

export const DESKTOP_TOKEN = 'test-desktop-token-0123456789';

/** Timers that only run when the test says so: `fire()` runs what is due, in order. */
export function heldTimers() {
  const waiting = new Map();
  let next = 1;
  return {
    setTimeout: (callback) => { const id = next++; waiting.set(id, callback); return id; },
    clearTimeout: (id) => { waiting.delete(id); },
    get count() { return waiting.size; },
    fire() {
      const due = [...waiting.values()];
      waiting.clear();
      for (const callback of due) callback();
    },
  };
}

/**
 * Real timers that a test can pause: while paused, new timers wait, so a state that a timer ends
 * can be read without racing it; `resume()` hands the waiting ones to the real clock, in order.
 */
export function pausableTimers() {
  const waiting = new Map();
  const resumed = new Map();
  let paused = false;
  let next = 1;
  return {
    setTimeout: (callback, delay) => {
      if (!paused) return setTimeout(callback, delay);
      const id = `paused-${next++}`;
      waiting.set(id, callback);
      return id;
    },
    clearTimeout: (id) => {
      if (waiting.delete(id)) return;
      clearTimeout(resumed.get(id) ?? id);
      resumed.delete(id);
    },
    pause() { paused = true; },
    resume() {
      paused = false;
      for (const [id, callback] of waiting) resumed.set(id, setTimeout(() => { resumed.delete(id); callback(); }, 0));
      waiting.clear();
    },
  };
}

/**
 * @param {{ scenario?: object, dist?: Record<string, string|Buffer>, token?: string|null, saveTimers?: object, signInClock?: () => number, signInPlaces?: number, clock?: () => number }} options
 */
export async function startTestServer({ scenario = {}, dist = { 'index.html': '<!doctype html><title>t</title>' }, token = DESKTOP_TOKEN, saveTimers, signInClock, signInPlaces, clock } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'tarnwey-service-'));
  const dataDir = join(root, 'data');
  const distDir = join(root, 'dist');
  mkdirSync(dataDir);
  mkdirSync(distDir);
  for (const [name, content] of Object.entries(dist)) {
    mkdirSync(dirname(join(distDir, name)), { recursive: true });
    writeFileSync(join(distDir, name), content);
  }
  if (token !== null) writeFileSync(join(dataDir, 'desktop-auth-token.txt'), `${token}\n`, { mode: 0o600 });
  const server = await startServer({ dataDir, distDir, scenario, saveTimers, signInClock, signInPlaces, clock });
  const port = Number(new URL(server.url).port);
  const client = new TestClient(port);
  return {
    ...server,
    port,
    root,
    dataDir,
    distDir,
    client,
    /** Stops the server and keeps its data directory. */
    stop: server.close,
    async close() {
      await server.close();
      rmSync(root, { recursive: true, force: true });
    },
  };
}

/** Sends one request; resolves with { status, headers, text, json }. */
export function send(port, { method = 'GET', path = '/', headers = {}, body, host = `127.0.0.1:${port}` } = {}) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? undefined : (typeof body === 'string' ? body : JSON.stringify(body));
    const outgoing = httpRequest({
      host: '127.0.0.1',
      port,
      method,
      path,
      headers: { Host: host, ...(payload !== undefined ? { 'Content-Type': 'application/json' } : {}), ...headers },
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json;
        try { json = JSON.parse(text); } catch { json = undefined; }
        resolve({ status: response.statusCode, headers: response.headers, text, json });
      });
    });
    outgoing.on('error', reject);
    if (payload !== undefined) outgoing.write(payload);
    outgoing.end();
  });
}

/**
 * Reads the snapshot until `check` holds for it, again after each event the stream brings (a run's
 * changes come as "update" or, for another device's work, "network").
 */
export async function snapshotWhen(client, stream, check) {
  let seen = stream.events.length;
  for (;;) {
    const snapshot = (await client.api('/bootstrap')).json;
    if (check(snapshot)) return snapshot;
    await stream.next(() => true, seen);
    seen = stream.events.length;
  }
}

/**
 * Reads until `check` holds for what `read` answers, and answers that; the limit only catches a
 * hung test.
 */
export async function until(read, check, limitMs = 10_000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await read();
    if (check(value)) return value;
    if (Date.now() > end) throw new Error(`gave up waiting; last ${JSON.stringify(value)}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

/** A page's view of the service: the request mark on JSON calls and a cookie jar of one. */
export class TestClient {
  constructor(port) {
    this.port = port;
    this.cookie = undefined;
  }

  remember(reply) {
    const setCookie = reply.headers['set-cookie'];
    if (setCookie) this.cookie = setCookie[0].split(';')[0];
    return reply;
  }

  async api(path, body, { headers = {} } = {}) {
    const reply = await send(this.port, {
      method: body === undefined ? 'GET' : 'POST',
      path: `/api${path}`,
      body,
      headers: {
        'Content-Type': 'application/json',
        'X-Tarnwey-Request': '1',
        ...(this.cookie ? { Cookie: this.cookie } : {}),
        ...headers,
      },
    });
    return this.remember(reply);
  }

  signInDesktop(token = DESKTOP_TOKEN) {
    return this.api('/auth/desktop', {}, { headers: { 'X-Tarnwey-Desktop-Token': token } });
  }

  /** Opens the event stream; `events` collects {event, data} as they arrive. */
  openEvents() {
    return new Promise((resolve, reject) => {
      const events = [];
      const waiters = [];
      const outgoing = httpRequest({
        host: '127.0.0.1',
        port: this.port,
        path: '/api/events',
        headers: { Host: `127.0.0.1:${this.port}`, Accept: 'text/event-stream', ...(this.cookie ? { Cookie: this.cookie } : {}) },
      }, (response) => {
        let buffer = '';
        let ended = false;
        response.setEncoding('utf8');
        const stream = {
          status: response.statusCode,
          events,
          get ended() { return ended; },
          close: () => outgoing.destroy(),
          /** Resolves with the first event (from index `from`) for which `test` holds. */
          next(test, from = 0) {
            return new Promise((done, fail) => {
              const check = () => {
                const found = events.slice(from).find(test);
                if (found) { done(found); return true; }
                if (ended) { fail(new Error('event stream ended')); return true; }
                return false;
              };
              if (!check()) waiters.push(check);
            });
          },
        };
        const wake = () => { for (const waiter of [...waiters]) if (waiter()) waiters.splice(waiters.indexOf(waiter), 1); };
        response.on('data', (chunk) => {
          buffer += chunk;
          let end;
          while ((end = buffer.indexOf('\n\n')) >= 0) {
            const block = buffer.slice(0, end);
            buffer = buffer.slice(end + 2);
            const lines = block.split('\n');
            const name = lines.find((line) => line.startsWith('event: '))?.slice(7);
            const data = lines.filter((line) => line.startsWith('data: ')).map((line) => line.slice(6)).join('\n');
            if (name) events.push({ event: name, data: data === '' ? undefined : JSON.parse(data) });
          }
          wake();
        });
        response.on('end', () => { ended = true; wake(); });
        response.on('error', () => { ended = true; wake(); });
        resolve(stream);
      });
      outgoing.on('error', reject);
      outgoing.end();
    });
  }
}
