// Parses markdown on the markdown thread, not on the page's: the parser's work can grow with the
// square of a text, so no text can hold the page however it is shaped. Each request has a deadline;
// one that misses it is answered with null (its text is drawn as it is) and the thread, still busy
// with it, is ended and started afresh for the rest. Where no thread can start, only a small request
// is parsed, on the page (its size bounds its cost); a larger one is answered with null. Answers are
// kept for the texts drawn again (a conversation opened anew).
import { requestKey, type ParseAnswer, type ParseMessage, type ParseRequest, type ParsedTree } from './parse-request';

export interface ParserPort {
  postMessage(message: ParseMessage): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ParseAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export interface MarkdownParser {
  /** The answer kept for the request, or undefined when it has none. */
  cached(request: ParseRequest): ParsedTree | undefined;
  /** Parses the request and hands the answer to `done`, later; the returned call drops it. */
  parse(request: ParseRequest, done: (tree: ParsedTree) => void): () => void;
}

export interface MarkdownParserOptions {
  startWorker?: () => ParserPort;
  deadlineMilliseconds?: number;
  /** The characters of the texts whose answers are kept. */
  keptCharacters?: number;
  now?: () => number;
  /** Loads the parser onto the page, for the small requests parsed where no thread can start. */
  loadPageParser?: () => Promise<(request: ParseRequest) => ParsedTree>;
}

/** How long one parse may take; what takes longer is drawn as its text. */
export const PARSE_DEADLINE_MS = 3_000;
/** A dropped parse still running after this long ends its thread rather than hold the next parse. */
export const DROPPED_PARSE_PATIENCE_MS = 200;
export const KEPT_CHARACTERS = 1_000_000;
/**
 * The largest request parsed on the page where no thread can start. The parser's worst shapes
 * (quotes nested as deep as the text allows) cost about the cube of their length: this size keeps
 * them short of a long task (50 ms), where twice as much takes several times as long.
 */
export const PAGE_PARSE_CHARACTERS = 1_000;
/** Threads that fail one after another without an answer: the page stops starting them. */
const FAILED_STARTS = 3;

function startMarkdownWorker(): ParserPort {
  return new Worker(new URL('./markdown-parse.worker.ts', import.meta.url), { type: 'module', name: 'markdown' });
}

const loadParserModule = () => import('./markdown-parse').then((module) => module.parseRequest);

interface Waiting {
  request: ParseRequest;
  key: string;
  done: ((tree: ParsedTree) => void) | null;
}

export function createMarkdownParser(options: MarkdownParserOptions = {}): MarkdownParser {
  const start = options.startWorker ?? (typeof Worker === 'function' ? startMarkdownWorker : null);
  const deadline = options.deadlineMilliseconds ?? PARSE_DEADLINE_MS;
  const keptLimit = options.keptCharacters ?? KEPT_CHARACTERS;
  const now = options.now ?? (() => performance.now());
  const loadPageParser = options.loadPageParser ?? loadParserModule;
  const kept = new Map<string, ParsedTree>();
  let keptCharacters = 0;
  const queue = new Map<number, Waiting>();
  let lastId = 0;
  let port: ParserPort | null = null;
  let failures = 0;
  let running: { id: number; startedAt: number; timer: ReturnType<typeof setTimeout> } | null = null;

  const keep = (key: string, tree: ParsedTree) => {
    if (key.length > keptLimit) return;
    kept.delete(key);
    kept.set(key, tree);
    keptCharacters += key.length;
    for (const oldest of kept.keys()) {
      if (keptCharacters <= keptLimit) break;
      kept.delete(oldest);
      keptCharacters -= oldest.length;
    }
  };

  const settle = (id: number, tree: ParsedTree) => {
    const waiting = queue.get(id);
    if (!waiting) return;
    queue.delete(id);
    keep(waiting.key, tree);
    waiting.done?.(tree);
  };

  const connect = () => {
    if (!start || failures >= FAILED_STARTS) return null;
    try {
      const next = start();
      next.onmessage = ({ data }) => {
        if (data.id !== running?.id) return;
        failures = 0;
        clearTimeout(running.timer);
        running = null;
        settle(data.id, data.tree);
        sendNext();
      };
      next.onerror = () => restart('failed');
      return next;
    } catch {
      failures = FAILED_STARTS;
      return null;
    }
  };

  // Ends the thread. The parse it was busy with is answered with null when it failed or ran late,
  // and forgotten when nobody waits for it any more.
  function restart(reason: 'failed' | 'late' | 'dropped') {
    port?.terminate();
    port = null;
    if (reason === 'failed') failures += 1;
    const stopped = running;
    running = null;
    if (stopped) {
      clearTimeout(stopped.timer);
      if (reason === 'dropped') queue.delete(stopped.id);
      else settle(stopped.id, null);
    }
    sendNext();
  }

  // A parse on the page, in a task of its own; one dropped while the parser loads is not parsed.
  function parseOnPage(id: number, request: ParseRequest) {
    const answer = (tree: () => ParsedTree) => {
      if (running?.id !== id) return;
      running = null;
      settle(id, tree());
      sendNext();
    };
    loadPageParser().then(
      (parse) => answer(() => parse(request)),
      () => answer(() => null),
    );
  }

  function sendNext() {
    if (running) return;
    const next = queue.entries().next();
    if (next.done) return;
    port ??= connect();
    const [id, { request, key }] = next.value;
    if (!port) {
      // Answered a task later, as from a thread.
      const small = key.length <= PAGE_PARSE_CHARACTERS;
      running = { id, startedAt: now(), timer: setTimeout(() => (small ? parseOnPage(id, request) : restart('late')), 0) };
      return;
    }
    running = { id, startedAt: now(), timer: setTimeout(() => restart('late'), deadline) };
    port.postMessage({ id, ...request });
  }

  return {
    cached: (request) => kept.get(requestKey(request)),
    parse(request, done) {
      const id = (lastId += 1);
      queue.set(id, { request, key: requestKey(request), done });
      sendNext();
      return () => {
        const waiting = queue.get(id);
        if (!waiting) return;
        if (running?.id !== id) {
          queue.delete(id);
          return;
        }
        // Its answer is still kept for the text; nobody waits for it.
        waiting.done = null;
        if (queue.size > 1 && now() - running.startedAt >= DROPPED_PARSE_PATIENCE_MS) restart('dropped');
      };
    },
  };
}

let shared: MarkdownParser | null = null;

/** The page's one parser, its thread started with the first request. */
export function markdownParser(): MarkdownParser {
  shared ??= createMarkdownParser();
  return shared;
}

/** Puts another parser in the page's place (tests, where no thread runs). */
export function replaceMarkdownParser(parser: MarkdownParser): void {
  shared = parser;
}
