// Delays a test scenario injects into "/api" requests, so the page's time limits can be tried
// against a service that answers late, or never.
//
// Scenario key "delays": [{ method?="GET", path, delayMs, times? }]: the matching "/api" request
// (path below "/api"; exact, or a prefix when it ends in "*") is answered only after `delayMs`
// milliseconds, or never when `delayMs` is null (the request is held until the client gives up).
// `times` limits how often (default: always). With "testControl", POST "/api/test/delays" adds one.

const MAX_DELAY_MS = 600_000;

function normalise(delay) {
  if (delay === null || typeof delay !== 'object' || typeof delay.path !== 'string') return null;
  const ms = delay.delayMs;
  if (!(ms === null || (Number.isInteger(ms) && ms >= 0 && ms <= MAX_DELAY_MS))) return null;
  const times = delay.times ?? Infinity;
  if (!(times === Infinity || (Number.isInteger(times) && times > 0))) return null;
  return { method: String(delay.method ?? 'GET').toUpperCase(), path: delay.path, delayMs: ms, left: times };
}

const matches = (pattern, path) => (pattern.endsWith('*') ? path.startsWith(pattern.slice(0, -1)) : pattern === path);

export class DelayTable {
  constructor(delays) {
    this.delays = [];
    for (const delay of Array.isArray(delays) ? delays : []) this.add(delay);
  }

  /** Adds a delay; false when it is malformed. */
  add(delay) {
    const entry = normalise(delay);
    if (entry) this.delays.push(entry);
    return entry !== null;
  }

  /** The delay for this request, counted as used; undefined when none applies. */
  take(method, path) {
    const delay = this.delays.find((candidate) => candidate.left > 0 && candidate.method === method && matches(candidate.path, path));
    if (!delay) return undefined;
    delay.left -= 1;
    return delay;
  }
}

/** Waits out a delay; resolves false when the client went away first (or the delay is "never"). */
export function waitOut(delay, response) {
  return new Promise((resolve) => {
    let timer;
    const gone = () => {
      clearTimeout(timer);
      resolve(false);
    };
    response.once('close', gone);
    if (delay.delayMs !== null) {
      timer = setTimeout(() => {
        response.off('close', gone);
        resolve(true);
      }, delay.delayMs);
    }
  });
}
