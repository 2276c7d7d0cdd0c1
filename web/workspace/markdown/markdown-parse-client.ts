// Parses markdown on the markdown thread, not on the page's: the parser's work can grow with the
// square of a text, so no text can hold the page however it is shaped.
// - Requests go to the thread in batches, what is in view first; the thread answers as it goes (a
//   big tree in parts, each read in a task of its own), and the answers are handed on through the
//   drawing queue: all those of a frame in one update.
// - The thread must show progress within a deadline, counted once it has loaded the parser (a thread
//   that does not load in a generous time fails). A request it does not answer in time while
//   others wait is asked again alone once the thread is idle, with a longer deadline; only a request
//   that misses that one is answered with null (its text is drawn as it is). The thread, still busy,
//   is ended and started afresh for the rest.
// - A request nobody waits for any more is dropped; a thread busy only with requests whose blocks
//   left the page (a conversation closed) is ended at once, so the next conversation never waits.
// - Where no thread can start, only a small request is parsed, on the page, one a task (its size
//   bounds its cost); a larger one is answered with null.
// - Answers are kept for the texts drawn again (a conversation opened anew), and given without
//   asking the thread; so is the tree of a short block of plain text, made without the parser. A
//   run of a long list's items whose lines are plain text is made without the parser too, but a
//   run at a time in slices of the page's work (task-slices.ts): a listing of tens of thousands of
//   lines made at once would hold the page; a run that is not plain text goes on to the thread.
import { drawingQueue, type DrawingQueue, type QueuedDrawing } from './drawing-queue';
import { pageInstance } from './page-instance';
import { plainTree } from './plain-tree';
import { taskSlices, type TaskSlices } from './task-slices';
import { createKeptTrees } from './kept-trees';
import { measureTree } from './tree-depth';
import { requestCharacters, requestKey, type ParseBatch, type ParseMessage, type ParseRequest, type ParsedTree, type ThreadMessage } from './parse-request';
import { treeAssembly, type TreeAssembly } from './tree-parts';

export interface ParserPort {
  postMessage(message: ParseBatch): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ThreadMessage>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

/** Why a request is dropped: its block left the page, or a newer text of it took its place. */
export type DropReason = 'left' | 'superseded';

export interface ParseTicket {
  cancel(reason: DropReason): void;
  setInView(inView: boolean): void;
}

export interface ParseOptions {
  inView?: boolean;
  /** The drawing cost of handing the answer on; the tree's size by default. */
  cost?: number;
  /** Told when the request missed its first deadline and waits for the thread to be idle. */
  deferred?: () => void;
}

export interface MarkdownParser {
  /** The answer kept for the request, or undefined when it has none. */
  cached(request: ParseRequest): ParsedTree | undefined;
  /** Parses the request and hands the answer to `done` in a coming frame. */
  parse(request: ParseRequest, done: (tree: ParsedTree) => void, options?: ParseOptions): ParseTicket;
  /** Starts the first thread ahead of need: a thread takes a while to load the parser. */
  warm(): void;
}

export interface MarkdownParserOptions {
  startWorker?: () => ParserPort;
  /** How long the thread may go without an answer while other requests wait. */
  busyDeadlineMilliseconds?: number;
  /** How long a request asked again alone on an idle thread may take, less its share by its length. */
  deadlineMilliseconds?: number;
  /** How long a new thread may take to load the parser before it counts as failed. */
  startMilliseconds?: number;
  /** The characters of the texts whose answers are kept. */
  keptCharacters?: number;
  /** The most threads that parse at once. */
  threads?: number;
  /** Whether a short block of plain text gets its tree at once, without the parser (so unless told). */
  plainTrees?: boolean;
  /** The characters waiting for each thread at work before one more starts. */
  extraThreadCharacters?: number;
  now?: () => number;
  /** Loads the parser onto the page, for the small requests parsed where no thread can start. */
  loadPageParser?: () => Promise<(request: ParseRequest) => ParsedTree>;
  drawing?: DrawingQueue;
  /** Where the trees of plain list items are made, a few a task. */
  slices?: TaskSlices;
  /**
   * Sends what was asked once the asking is done: a microtask by default, so that the blocks a
   * render asks for go to an idle thread in one batch, not the first alone and the rest after it.
   */
  afterAsking?: (send: () => void) => void;
}

/**
 * How long a request may take alone on an idle thread, and how much longer for each thousand
 * characters of its text; what takes longer is drawn as its text. The parser reads ordinary text at
 * well over a thousand characters in this time even on a busy machine, so a long list or a long
 * table is drawn formatted, while a shape whose parse grows faster than its length is still ended.
 */
export const PARSE_DEADLINE_MS = 3_000;
export const PARSE_MS_A_THOUSAND_CHARACTERS = 25;

/** The deadline of a request of `characters` characters asked alone on an idle thread. */
export const aloneDeadline = (characters: number, base = PARSE_DEADLINE_MS) => base + Math.ceil((characters * PARSE_MS_A_THOUSAND_CHARACTERS) / 1_000);
/** How long the thread may go without an answer while other requests wait behind it. */
export const BUSY_PARSE_DEADLINE_MS = 1_000;
/**
 * How long a new thread may take to load the parser. A busy machine stretches a load of a fraction of
 * a second many times over, and no text plays a part in it, so it is far longer than a parse's.
 */
export const THREAD_START_MS = 30_000;
/** A dropped parse still running after this long ends its thread rather than hold the next parse. */
export const DROPPED_PARSE_PATIENCE_MS = 200;
export const KEPT_CHARACTERS = 1_000_000;
/** The most characters, and requests, one batch sends: a batch is answered in parts as it goes. */
export const BATCH_CHARACTERS = 16_000;
export const BATCH_REQUESTS = 250;
/**
 * The largest request parsed on the page where no thread can start, in characters of its text. The
 * parser's worst shape (lists nested one in another on one line, as deep as the text allows) costs
 * more than the square of its length: this size keeps it well short of a long task (50 ms).
 */
export const PAGE_PARSE_CHARACTERS = 500;
/**
 * The characters waiting for each thread at work before another starts. A new thread loads the
 * parser and then runs it slower until the script engine has warmed to it, so the thread at work
 * parses a few blocks sooner alone; a document of some hundreds of thousands of characters is
 * drawn sooner with a second thread (a 500 KB changelog in about 1.0 s against 1.4 s on one).
 */
export const EXTRA_THREAD_CHARACTERS = 150_000;
/** Threads that fail one after another without an answer: the page stops starting them. */
const FAILED_STARTS = 3;
/** A thread beyond the first that has had nothing to do this long is ended. */
export const IDLE_THREAD_MS = 10_000;

/**
 * Threads for a long reply's parses: two at most, leaving the page's own core free. A third slows
 * the other two more than it adds, even for megabytes of waiting blocks.
 */
function defaultThreads(): number {
  const cores = typeof navigator === 'object' ? navigator.hardwareConcurrency || 2 : 2;
  return Math.min(2, Math.max(1, cores - 2));
}

function startMarkdownWorker(): ParserPort {
  return new Worker(new URL('./markdown-parse.worker.ts', import.meta.url), { type: 'module', name: 'markdown' }) as unknown as ParserPort;
}

const loadParserModule = () => import('./markdown-parse').then((module) => module.parseRequest);

/** One request of a text, however many blocks wait for it. */
interface Entry {
  id: number;
  request: ParseRequest;
  key: string;
  characters: number;
  waiters: Set<Waiter>;
  /** How many of the waiters are in view. */
  inView: number;
}

interface Waiter {
  done: ((tree: ParsedTree) => void) | null;
  deferred: (() => void) | null;
  inView: boolean;
  cost: number | undefined;
  /** Its answer, queued for drawing. */
  delivery: QueuedDrawing | null;
}

interface Flight {
  entries: Map<number, Entry>;
  /** The big trees whose parts are coming, by request. */
  parts: Map<number, TreeAssembly>;
  /** How many of them someone still waits for. */
  waiting: number;
  /** Whether the last waiter of one of them left the page. */
  left: boolean;
  /** Asked alone on an idle thread: a miss is for good. */
  alone: boolean;
  startedAt: number;
  timer: ReturnType<typeof setTimeout> | undefined;
}

/** A markdown thread, or the page itself where none can start (`port` null). */
interface Thread {
  port: ParserPort | null;
  /** Whether it has loaded the parser: a flight's deadline runs from then. */
  ready: boolean;
  flight: Flight | null;
  /** Ends a thread beyond the first that has been idle a while. */
  idleTimer: ReturnType<typeof setTimeout> | undefined;
}

export function createMarkdownParser(options: MarkdownParserOptions = {}): MarkdownParser {
  const start = options.startWorker ?? (typeof Worker === 'function' ? startMarkdownWorker : null);
  const mostThreads = Math.max(1, options.threads ?? defaultThreads());
  const extraThreadCharacters = options.extraThreadCharacters ?? EXTRA_THREAD_CHARACTERS;
  const plainTrees = options.plainTrees ?? true;
  const busyDeadline = options.busyDeadlineMilliseconds ?? BUSY_PARSE_DEADLINE_MS;
  const idleDeadline = options.deadlineMilliseconds ?? PARSE_DEADLINE_MS;
  const startDeadline = options.startMilliseconds ?? THREAD_START_MS;
  const now = options.now ?? (() => performance.now());
  const loadPageParser = options.loadPageParser ?? loadParserModule;
  const drawing = () => options.drawing ?? drawingQueue();
  const slices = () => options.slices ?? taskSlices();
  const afterAsking = options.afterAsking ?? ((send: () => void) => queueMicrotask(send));
  const kept = createKeptTrees(options.keptCharacters ?? KEPT_CHARACTERS);
  // Every request not yet answered, by its key; the first asks, in view and not, each in the order
  // asked; then those asked again once a thread is idle.
  const open = new Map<string, Entry>();
  const inView = new Map<number, Entry>();
  const later = new Map<number, Entry>();
  const again = new Map<number, Entry>();
  /** The characters of the requests in those queues. */
  let waitingCharacters = 0;
  const queue = (into: Map<number, Entry>, entry: Entry) => {
    into.set(entry.id, entry);
    waitingCharacters += entry.characters;
  };
  const dequeue = (from: Map<number, Entry>, entry: Entry) => {
    const queued = from.delete(entry.id);
    if (queued) waitingCharacters -= entry.characters;
    return queued;
  };
  /** The thread each request sent is out on. */
  const sentTo = new Map<number, Thread>();
  let lastId = 0;
  const threads: Thread[] = [];
  let failures = 0;

  const deliver = (waiter: Waiter, tree: ParsedTree) => {
    const done = waiter.done;
    if (!done) return;
    waiter.delivery = drawing().add({ cost: waiter.cost ?? (tree ? measureTree(tree).cost : 1), run: () => done(tree) }, waiter.inView);
  };

  /** Forgets a request that is answered, or that nobody waits for any more. */
  const unask = (entry: Entry) => {
    open.delete(entry.key);
    sentTo.delete(entry.id);
  };

  const settle = (entry: Entry, tree: ParsedTree) => {
    unask(entry);
    kept.keep(entry.key, tree);
    for (const waiter of entry.waiters) deliver(waiter, tree);
  };

  /** Answers a request parsed on the page (`tree` worked out only when someone still waits), and frees its thread. */
  const answerOnPage = (thread: Thread, entry: Entry, tree: () => ParsedTree) => {
    if (entry.waiters.size > 0) settle(entry, tree());
    else unask(entry);
    land(thread);
  };

  const waiting = () => inView.size + later.size + again.size;

  /** The answer kept for the request; a block of plain text has its tree at once, and keeps it. */
  const keptOrPlain = (key: string, request: ParseRequest): ParsedTree | undefined => {
    const found = kept.get(key);
    if (found !== undefined) return found;
    const plain = plainTrees && request.kind === 'block' ? plainTree(request) : undefined;
    if (plain) kept.keep(key, plain);
    return plain;
  };

  /** A new thread, or null when none can start any more. */
  const connect = (): Thread | null => {
    if (!start || failures >= FAILED_STARTS) return null;
    try {
      const port = start();
      const thread: Thread = { port, ready: false, flight: null, idleTimer: undefined };
      port.onmessage = ({ data }) => {
        if (thread.port !== port) return;
        const ready = !thread.ready;
        thread.ready = true;
        const current = thread.flight;
        if ('ready' in data) {
          if (ready && current) restartDeadline(thread, current);
          return;
        }
        if (!current) return;
        failures = 0;
        for (const answer of data.answers) {
          const entry = current.entries.get(answer.id);
          if (!entry) continue;
          let tree: ParsedTree;
          if ('part' in answer) {
            // A big tree comes in parts; one whose path leads nowhere is no tree the page can draw.
            const coming = current.parts.get(answer.id) ?? treeAssembly();
            current.parts.set(answer.id, coming);
            const fits = coming.add(answer.part);
            if (fits && !answer.last) continue;
            current.parts.delete(answer.id);
            tree = fits ? coming.done() : null;
          } else tree = answer.tree;
          current.entries.delete(answer.id);
          if (entry.waiters.size > 0) current.waiting -= 1;
          settle(entry, tree);
        }
        if (current.entries.size === 0) land(thread);
        else restartDeadline(thread, current);
      };
      port.onerror = () => {
        if (thread.port === port) end(thread, 'failed');
      };
      return thread;
    } catch {
      failures = FAILED_STARTS;
      return null;
    }
  };

  /** Starts a thread and counts it among the page's; null when none can start. */
  const startThread = (): Thread | null => {
    const started = connect();
    if (started) threads.push(started);
    return started;
  };

  function restartDeadline(thread: Thread, current: Flight) {
    clearTimeout(current.timer);
    if (!thread.ready) {
      current.timer = setTimeout(() => end(thread, 'failed'), startDeadline);
      return;
    }
    let characters = 0;
    for (const entry of current.entries.values()) characters += entry.characters;
    current.timer = setTimeout(() => end(thread, 'late'), current.alone ? aloneDeadline(characters, idleDeadline) : busyDeadline);
  }

  const forget = (thread: Thread) => {
    const at = threads.indexOf(thread);
    if (at >= 0) threads.splice(at, 1);
  };

  function land(thread: Thread) {
    if (thread.flight) clearTimeout(thread.flight.timer);
    thread.flight = null;
    sendNext();
    if (!thread.flight && threads.indexOf(thread) > 0) {
      clearTimeout(thread.idleTimer);
      thread.idleTimer = setTimeout(() => {
        if (thread.flight) return;
        thread.port?.terminate();
        forget(thread);
      }, IDLE_THREAD_MS);
    }
  }

  // Ends the thread. What it was still busy with: asked again once a thread is idle when it ran late
  // or the thread failed with others waiting; answered with null when it was alone; forgotten when
  // nobody waits for it any more. A thread that never loaded the parser read none of it: it waits
  // in its place again.
  function end(thread: Thread, reason: 'failed' | 'late' | 'dropped') {
    thread.port?.terminate();
    clearTimeout(thread.idleTimer);
    forget(thread);
    const unstarted = !thread.ready;
    if (reason === 'failed') failures += 1;
    // A fresh thread takes a while to load the parser: the one kept starts again at once, so the
    // next reply (the conversation opened after leaving one) does not wait for it. One that failed
    // starts again only when work waits.
    else if (thread.port && threads.length === 0) startThread();
    const stopped = thread.flight;
    thread.flight = null;
    if (stopped) {
      clearTimeout(stopped.timer);
      for (const entry of stopped.entries.values()) {
        sentTo.delete(entry.id);
        if (entry.waiters.size === 0) unask(entry);
        else if (unstarted) queue(stopped.alone ? again : entry.inView > 0 ? inView : later, entry);
        else if (stopped.alone) settle(entry, null);
        else {
          queue(again, entry);
          for (const waiter of entry.waiters) waiter.deferred?.();
        }
      }
    }
    sendNext();
  }

  /** The next batch: first asks, in view first, up to the batch's size; else one asked again. */
  function nextBatch(most: number): { entries: Entry[]; alone: boolean } {
    const entries: Entry[] = [];
    let characters = 0;
    for (const from of [inView, later]) {
      for (const entry of from.values()) {
        if (entries.length >= most || (entries.length > 0 && characters + entry.characters > BATCH_CHARACTERS)) return { entries, alone: false };
        dequeue(from, entry);
        entries.push(entry);
        characters += entry.characters;
      }
    }
    if (entries.length > 0) return { entries, alone: false };
    for (const entry of again.values()) {
      dequeue(again, entry);
      return { entries: [entry], alone: true };
    }
    return { entries, alone: false };
  }

  function fly(thread: Thread, entries: Entry[], alone: boolean): Flight {
    clearTimeout(thread.idleTimer);
    const current: Flight = { entries: new Map(entries.map((entry) => [entry.id, entry])), parts: new Map(), waiting: entries.length, left: false, alone, startedAt: now(), timer: undefined };
    thread.flight = current;
    for (const entry of entries) sentTo.set(entry.id, thread);
    return current;
  }

  // A parse on the page, in a task of its own; one dropped while the parser loads is not parsed.
  function parseOnPage(thread: Thread, current: Flight, entry: Entry) {
    const answer = (tree: () => ParsedTree) => {
      if (thread.flight === current) answerOnPage(thread, entry, tree);
    };
    loadPageParser().then(
      (parse) => answer(() => parse(entry.request)),
      () => answer(() => null),
    );
  }

  /**
   * An idle thread for the next batch: one waiting, or a new one while there are fewer than the most
   * and enough work waits for each at work.
   */
  function idleThread(): Thread | null {
    const idle = threads.find((thread) => !thread.flight);
    if (idle) return idle;
    if (threads.some((thread) => thread.port === null) || threads.length >= mostThreads) return null;
    if (threads.length > 0 && waitingCharacters <= extraThreadCharacters * threads.length) return null;
    const started = startThread();
    if (started || threads.length > 0) return started;
    // No thread can start: the page parses, one request at a time.
    const page: Thread = { port: null, ready: true, flight: null, idleTimer: undefined };
    threads.push(page);
    return page;
  }

  // Whether a send is due once the asking is done.
  let sending = false;

  function sendNext() {
    for (let thread = waiting() > 0 ? idleThread() : null; thread; thread = waiting() > 0 ? idleThread() : null) {
      if (!thread.port) {
        // One request a task, answered a task later as from a thread.
        const entry = nextBatch(1).entries[0]!;
        const current = fly(thread, [entry], true);
        current.timer = setTimeout(() => {
          if (entry.characters <= PAGE_PARSE_CHARACTERS) parseOnPage(thread, current, entry);
          else answerOnPage(thread, entry, () => null);
        }, 0);
        continue;
      }
      const { entries, alone } = nextBatch(BATCH_REQUESTS);
      restartDeadline(thread, fly(thread, entries, alone));
      thread.port.postMessage({ batch: entries.map(({ id, request }): ParseMessage => ({ id, ...request })) });
    }
  }

  function drop(entry: Entry, waiter: Waiter, reason: DropReason) {
    waiter.done = null;
    waiter.deferred = null;
    waiter.delivery?.cancel();
    if (!entry.waiters.delete(waiter)) return;
    if (waiter.inView) lookedAt(entry, -1);
    if (entry.waiters.size > 0) return;
    if (dequeue(inView, entry) || dequeue(later, entry) || dequeue(again, entry)) {
      unask(entry);
      return;
    }
    const thread = sentTo.get(entry.id);
    const current = thread?.flight;
    if (!thread || !current?.entries.has(entry.id)) return;
    current.waiting -= 1;
    if (reason === 'left') current.left = true;
    // Nobody waits for what the thread is busy with. A block that left the page ends it at once; a
    // newer text of a streamed block lets a young parse finish, as a new thread costs more.
    if (current.waiting > 0 || !thread.port) return;
    if (current.left || (waiting() > 0 && now() - current.startedAt >= DROPPED_PARSE_PATIENCE_MS)) end(thread, 'dropped');
  }

  /** Counts a waiter coming into view (+1) or leaving it (-1), moving a first ask between queues. */
  function lookedAt(entry: Entry, change: 1 | -1) {
    entry.inView += change;
    if (change > 0 && entry.inView === 1 && later.delete(entry.id)) inView.set(entry.id, entry);
    if (change < 0 && entry.inView === 0 && inView.delete(entry.id)) later.set(entry.id, entry);
  }

  /** Hands a tree the page has on to the waiter, in a coming frame. */
  function delivered(waiter: Waiter, tree: ParsedTree): ParseTicket {
    deliver(waiter, tree);
    return {
      cancel: () => {
        waiter.done = null;
        waiter.delivery?.cancel();
      },
      setInView: (next) => waiter.delivery?.setInView(next),
    };
  }

  /** Asks the thread for the request's tree, with those asking for the same text. */
  function ask(request: ParseRequest, key: string, waiter: Waiter): ParseTicket {
    let entry = open.get(key);
    if (!entry) {
      entry = { id: (lastId += 1), request, key, characters: requestCharacters(request), waiters: new Set(), inView: 0 };
      open.set(key, entry);
      queue(later, entry);
    }
    entry.waiters.add(waiter);
    if (waiter.inView) lookedAt(entry, 1);
    if (!sending) {
      sending = true;
      afterAsking(() => {
        sending = false;
        sendNext();
      });
    }
    const asked = entry;
    return {
      cancel: (reason) => drop(asked, waiter, reason),
      setInView(next) {
        if (waiter.inView === next) return;
        waiter.inView = next;
        waiter.delivery?.setInView(next);
        if (asked.waiters.has(waiter)) lookedAt(asked, next ? 1 : -1);
      },
    };
  }

  return {
    warm() {
      if (threads.length === 0) startThread();
    },
    cached: (request) => keptOrPlain(requestKey(request), request),
    parse(request, done, parseOptions = {}) {
      const key = requestKey(request);
      const waiter: Waiter = { done, deferred: parseOptions.deferred ?? null, inView: parseOptions.inView ?? false, cost: parseOptions.cost, delivery: null };
      const keptTree = keptOrPlain(key, request);
      if (keptTree !== undefined) return delivered(waiter, keptTree);
      if (!plainTrees || request.kind !== 'items' || request.context) return ask(request, key, waiter);
      // Made on the page a run a slice, or asked of the thread once it proves not plain.
      let asked: ParseTicket | null = null;
      let answered: ParseTicket | null = null;
      const making = slices().add(() => {
        const plain = kept.get(key) ?? plainTree(request);
        if (plain === undefined) {
          asked = ask(request, key, waiter);
          return;
        }
        kept.keep(key, plain);
        answered = delivered(waiter, plain);
      });
      if (waiter.inView) making.now();
      return {
        cancel(reason) {
          making.cancel();
          if (asked) asked.cancel(reason);
          else answered?.cancel(reason);
        },
        setInView(next) {
          if (next && !asked && !answered) making.now();
          (asked ?? answered)?.setInView(next);
          waiter.inView = next;
        },
      };
    },
  };
}

const page = pageInstance(() => createMarkdownParser());

/** The page's one parser, its threads started with the first request. */
export const markdownParser = (): MarkdownParser => page.get();

/** Puts another parser in the page's place (tests, where no thread runs). */
export const replaceMarkdownParser = (parser: MarkdownParser): void => page.replace(parser);
