import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createDrawingQueue, type DrawingQueue } from './drawing-queue';
import {
  aloneDeadline,
  BUSY_PARSE_DEADLINE_MS,
  createMarkdownParser,
  DROPPED_PARSE_PATIENCE_MS,
  EXTRA_THREAD_CHARACTERS,
  IDLE_THREAD_MS,
  PAGE_PARSE_CHARACTERS,
  PARSE_DEADLINE_MS,
  THREAD_START_MS,
  type MarkdownParserOptions,
  type ParserPort,
} from './markdown-parse-client';
import { parseRequest } from './markdown-parse';
import { createTaskSlices } from './task-slices';
import { STEP_CHARACTERS } from './text-steps';
import { requestKey, type ThreadMessage, type ParseBatch, type ParseRequest, type ParsedTree } from './parse-request';

const block = (source: string) => ({ kind: 'block' as const, source });
const sources = (batch: ParseBatch) => batch.batch.map((message) => (message.kind === 'rows' ? message.rows : 'source' in message ? message.source : ''));

/**
 * Threads that answer only when told to, several answers a message; each start is a new one, which
 * has loaded its parser by its first batch unless told `slowStart`.
 */
function fakeThreads({ slowStart = false } = {}) {
  const started: (ParserPort & { sent: ParseBatch[]; terminated: boolean; ready(): void; answer(...sourcesAnswered: string[]): void })[] = [];
  const start = () => {
    const port = {
      sent: [] as ParseBatch[],
      terminated: false,
      postMessage(message: ParseBatch) {
        if (!slowStart && port.sent.length === 0) port.ready();
        port.sent.push(message);
      },
      ready() {
        port.onmessage?.({ data: { ready: true } } as MessageEvent<ThreadMessage>);
      },
      terminate() {
        port.terminated = true;
      },
      onmessage: null as ((event: MessageEvent<ThreadMessage>) => void) | null,
      onerror: null as ((event: ErrorEvent) => void) | null,
      answer(...sourcesAnswered: string[]) {
        const asked = port.sent.flatMap((batch) => batch.batch);
        const answers = sourcesAnswered.map((source) => {
          const { id, ...request } = asked.findLast((message) => message.kind === 'block' && message.source === source)!;
          return { id, tree: parseRequest(request) };
        });
        port.onmessage?.({ data: { answers } } as MessageEvent<ThreadMessage>);
      },
    };
    started.push(port);
    return port;
  };
  return { started, start };
}

/** Frames told to come by the test; the drawing queue's steps run as they come. */
function manualFrames() {
  let waiting: ((frameTime: number) => void)[] = [];
  const drawing: DrawingQueue = createDrawingQueue({ frames: { request: (callback) => (waiting.push(callback), () => undefined) }, afterFrame: (step) => step(), soon: (step) => waiting.push(step), now: () => 0 });
  return {
    drawing,
    frame() {
      const due = waiting;
      waiting = [];
      for (const callback of due) callback(0);
    },
  };
}

function parserWith(options: MarkdownParserOptions = {}, thread: Parameters<typeof fakeThreads>[0] = {}) {
  const threads = fakeThreads(thread);
  const frames = manualFrames();
  // Each ask is sent as it is made, so that a test sees what is sent when.
  const parser = createMarkdownParser({ startWorker: threads.start, threads: 1, drawing: frames.drawing, plainTrees: false, afterAsking: (send) => send(), ...options });
  return { threads, frames, parser };
}

const pageParser = () => {
  const parsed: string[] = [];
  const loadPageParser = () =>
    Promise.resolve((request: ParseRequest) => {
      parsed.push(requestKey(request));
      return parseRequest(request);
    });
  return { parsed, loadPageParser };
};

describe('createMarkdownParser', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('starts its first thread when warmed, before anything is asked, and parses on it', () => {
    const { threads, parser } = parserWith();
    parser.warm();
    parser.warm();
    expect(threads.started).toHaveLength(1);
    expect(threads.started[0]!.sent).toEqual([]);
    parser.parse(block('first'), () => undefined);
    expect(threads.started).toHaveLength(1);
    expect(threads.started[0]!.sent.map(sources)).toEqual([['first']]);
  });

  it('sends what one task asks for in one batch, once the asking is done', async () => {
    const { threads, parser } = parserWith({ afterAsking: undefined });
    for (const source of ['**a**', 'b', 'c']) parser.parse(block(source), () => undefined);
    expect(threads.started.flatMap((thread) => thread.sent)).toEqual([]);
    await Promise.resolve();
    expect(threads.started.flatMap((thread) => thread.sent).map(sources)).toEqual([['**a**', 'b', 'c']]);
    parser.parse(block('d'), () => undefined);
    await Promise.resolve();
    // The thread is busy with the first batch: the next waits for it.
    expect(threads.started[0]!.sent).toHaveLength(1);
  });

  it('sends the waiting requests in one batch and hands the answers of several messages on in one frame, keeping each', () => {
    const { threads, frames, parser } = parserWith();
    const got: string[] = [];
    for (const source of ['**a**', 'b', 'c']) parser.parse(block(source), () => got.push(source));
    // The first request goes at once; the others wait for the thread and then go together.
    expect(threads.started[0]!.sent.map(sources)).toEqual([['**a**']]);
    threads.started[0]!.answer('**a**');
    expect(threads.started[0]!.sent.map(sources)).toEqual([['**a**'], ['b', 'c']]);
    threads.started[0]!.answer('b');
    threads.started[0]!.answer('c');
    expect(got).toEqual([]);
    frames.frame();
    expect(got).toEqual(['**a**', 'b', 'c']);
    expect(parser.cached(block('**a**'))).toEqual(parseRequest(block('**a**')));
    expect(parser.cached(block('d'))).toBeUndefined();
    expect(threads.started).toHaveLength(1);
  });

  it('parses on a few threads at once, and ends one beyond the first that has been idle a while', () => {
    const { threads, frames, parser } = parserWith({ threads: 2, extraThreadCharacters: 0 });
    const got: string[] = [];
    for (const source of ['a', 'b', 'c']) parser.parse(block(source), () => got.push(source));
    expect(threads.started.map((thread) => thread.sent.map(sources))).toEqual([[['a']], [['b']]]);
    threads.started[1]!.answer('b');
    expect(threads.started[1]!.sent.map(sources)).toEqual([['b'], ['c']]);
    threads.started[0]!.answer('a');
    threads.started[1]!.answer('c');
    frames.frame();
    expect(got).toEqual(['b', 'a', 'c']);
    vi.advanceTimersByTime(IDLE_THREAD_MS);
    expect(threads.started.map((thread) => thread.terminated)).toEqual([false, true]);
    parser.parse(block('d'), () => undefined);
    expect(threads.started[0]!.sent.map(sources).at(-1)).toEqual(['d']);
  });

  it.each([
    ['less than a thread loading the parser would take', EXTRA_THREAD_CHARACTERS, 1],
    ['more than one thread would parse while another loads the parser', EXTRA_THREAD_CHARACTERS * 2, 2],
    ['more than two would', EXTRA_THREAD_CHARACTERS * 3, 3],
  ])('starts another thread only for the work waiting beyond what those at work take: %s', (_case, characters, count) => {
    const { threads, parser } = parserWith({ threads: 3 });
    // Each request under a thousand characters, its number and all.
    const line = 'x'.repeat(995);
    for (let index = 0; index * 1_000 < characters; index += 1) parser.parse(block(`${index} ${line}`), () => undefined);
    expect(threads.started).toHaveLength(count);
  });

  it('gives a short block of plain text its tree without a thread, and asks a thread for any other', () => {
    const { threads, frames, parser } = parserWith({ plainTrees: true });
    const got: ParsedTree[] = [];
    parser.parse(block('Plain words: (some) of them.\nAnd a line é 中文。'), (tree) => got.push(tree));
    expect(threads.started).toHaveLength(0);
    frames.frame();
    expect(got).toEqual([parseRequest(block('Plain words: (some) of them.\nAnd a line é 中文。'))]);
    const long = `Plain ${'words '.repeat(STEP_CHARACTERS / 6)}`.trim();
    parser.parse(block('Plain words with *emphasis*'), () => undefined);
    parser.parse(block(long), () => undefined);
    threads.started[0]!.answer('Plain words with *emphasis*');
    expect(threads.started.flatMap((thread) => thread.sent.map(sources))).toEqual([['Plain words with *emphasis*'], [long]]);
  });

  it('makes the trees of runs of plain list items on the page a slice of work at a time, one in view at once, and asks a thread for a run that is not plain', () => {
    let slice: (() => void) | undefined;
    const slices = createTaskSlices({ schedule: (run) => (slice = run), now: () => 0 });
    const { threads, frames, parser } = parserWith({ plainTrees: true, slices });
    const items = (text: string) => ({ kind: 'items' as const, items: text, start: null, loose: false });
    const got: ParsedTree[] = [];
    parser.parse(items('- f0.txt\n- f1.txt'), (tree) => got.push(tree));
    parser.parse(items('- *f2*.txt'), (tree) => got.push(tree));
    frames.frame();
    expect(got).toEqual([]);
    slice!();
    frames.frame();
    expect(got).toEqual([parseRequest(items('- f0.txt\n- f1.txt'))]);
    expect(threads.started.flatMap((thread) => thread.sent.flatMap((batch) => batch.batch.map((message) => message.kind === 'items' && message.items)))).toEqual(['- *f2*.txt']);
    parser.parse(items('- f3.txt'), (tree) => got.push(tree), { inView: true });
    frames.frame();
    expect(got.at(-1)).toEqual(parseRequest(items('- f3.txt')));
    expect(parser.cached(items('- f0.txt\n- f1.txt'))).toEqual(parseRequest(items('- f0.txt\n- f1.txt')));
  });

  it('asks once for a text that several blocks wait for, and answers a kept text without asking', () => {
    const { threads, frames, parser } = parserWith();
    const got: string[] = [];
    parser.parse(block('first'), () => undefined);
    parser.parse(block('same'), () => got.push('one'));
    parser.parse(block('same'), () => got.push('two'));
    threads.started[0]!.answer('first');
    expect(threads.started[0]!.sent.map(sources)).toEqual([['first'], ['same']]);
    threads.started[0]!.answer('same');
    parser.parse(block('same'), () => got.push('kept'));
    frames.frame();
    expect(got).toEqual(['one', 'two', 'kept']);
    expect(threads.started[0]!.sent).toHaveLength(2);
  });

  it('sends what is in view first, as it comes into view and leaves it', () => {
    const { threads, parser } = parserWith();
    parser.parse(block('busy'), () => undefined);
    parser.parse(block('early'), () => undefined);
    const late = parser.parse(block('late'), () => undefined);
    parser.parse(block('seen'), () => undefined, { inView: true });
    late.setInView(true);
    late.setInView(false);
    late.setInView(true);
    threads.started[0]!.answer('busy');
    expect(threads.started[0]!.sent.map(sources)[1]).toEqual(['seen', 'late', 'early']);
  });

  it('ends the thread at once once every block of what it is busy with has left the page, and starts a fresh one at once for the next', () => {
    const { threads, frames, parser } = parserWith();
    const got: string[] = [];
    parser.parse(block('busy'), () => undefined);
    const tickets = ['old a', 'old b'].map((source) => parser.parse(block(source), () => got.push(source)));
    threads.started[0]!.answer('busy');
    expect(threads.started[0]!.sent.map(sources)).toEqual([['busy'], ['old a', 'old b']]);
    tickets[0]!.cancel('left');
    expect(threads.started[0]!.terminated).toBe(false);
    tickets[1]!.cancel('left');
    expect(threads.started[0]!.terminated).toBe(true);
    // Started before the next reply asks, so it does not wait for the parser to load.
    expect(threads.started).toHaveLength(2);
    parser.warm();
    expect(threads.started).toHaveLength(2);
    expect(threads.started[1]!.sent).toEqual([]);
    parser.parse(block('new'), () => got.push('new'));
    expect(threads.started[1]!.sent.map(sources)).toEqual([['new']]);
    threads.started[1]!.answer('new');
    frames.frame();
    expect(got).toEqual(['new']);
    // Nothing is kept for the texts whose parse was cut short.
    expect(parser.cached(block('old a'))).toBeUndefined();
  });

  it('lets a young parse whose block took a newer text finish, keeping its answer without handing it on', () => {
    const { threads, frames, parser } = parserWith();
    const got: string[] = [];
    const first = parser.parse(block('a'), () => got.push('a'));
    parser.parse(block('a b'), () => got.push('a b'));
    first.cancel('superseded');
    expect(threads.started[0]!.terminated).toBe(false);
    threads.started[0]!.answer('a');
    expect(parser.cached(block('a'))).not.toBeUndefined();
    expect(threads.started[0]!.sent.map(sources)).toEqual([['a'], ['a b']]);
    threads.started[0]!.answer('a b');
    frames.frame();
    expect(got).toEqual(['a b']);
  });

  it('ends a thread busy a while with a text nobody waits for any more when newer work waits', () => {
    const { threads, frames, parser } = parserWith();
    const got: string[] = [];
    const old = parser.parse(block('old'), () => got.push('old'));
    parser.parse(block('new'), () => got.push('new'));
    vi.advanceTimersByTime(DROPPED_PARSE_PATIENCE_MS);
    old.cancel('superseded');
    expect(threads.started[0]!.terminated).toBe(true);
    expect(threads.started[1]!.sent.map(sources)).toEqual([['new']]);
    threads.started[1]!.answer('new');
    frames.frame();
    expect(got).toEqual(['new']);
  });

  it('asks a request that misses its deadline behind others again alone once the thread is idle; only a miss there is for good', () => {
    const { threads, frames, parser } = parserWith();
    const got: [string, ParsedTree][] = [];
    const deferred: string[] = [];
    for (const source of ['slow', 'next', 'hopeless']) parser.parse(block(source), (tree) => got.push([source, tree]), { deferred: () => deferred.push(source) });
    threads.started[0]!.answer('slow');
    // The batch of two: neither is answered in time.
    vi.advanceTimersByTime(BUSY_PARSE_DEADLINE_MS);
    expect(threads.started[0]!.terminated).toBe(true);
    expect(deferred).toEqual(['next', 'hopeless']);
    // The thread is idle: the first of them goes alone, with the longer deadline.
    expect(threads.started[1]!.sent.map(sources)).toEqual([['next']]);
    parser.parse(block('fresh'), (tree) => got.push(['fresh', tree]));
    vi.advanceTimersByTime(PARSE_DEADLINE_MS - 1);
    threads.started[1]!.answer('next');
    // A first ask goes before those asked again.
    expect(threads.started[1]!.sent.map(sources)).toEqual([['next'], ['fresh']]);
    threads.started[1]!.answer('fresh');
    expect(threads.started[1]!.sent.map(sources)).toEqual([['next'], ['fresh'], ['hopeless']]);
    vi.advanceTimersByTime(aloneDeadline('hopeless'.length));
    frames.frame();
    expect(got).toEqual([
      ['slow', parseRequest(block('slow'))],
      ['next', parseRequest(block('next'))],
      ['fresh', parseRequest(block('fresh'))],
      ['hopeless', null],
    ]);
    // Drawn as its text when it comes again, without another parse; the late answer of the ended thread is not taken.
    expect(parser.cached(block('hopeless'))).toBeNull();
    threads.started[0]!.answer('next');
    expect(got).toHaveLength(4);
  });

  it.each([
    ['answered within it is drawn from its tree', true],
    ['not answered by then is drawn as its text', false],
  ])('gives a long text asked again alone a deadline that grows with its length: one %s', (_case, answered) => {
    const { threads, frames, parser } = parserWith();
    const got: ParsedTree[] = [];
    const long = 'word '.repeat(40_000);
    parser.parse(block(long), (tree) => got.push(tree));
    vi.advanceTimersByTime(BUSY_PARSE_DEADLINE_MS);
    expect(threads.started[1]!.sent.map(sources)).toEqual([[long]]);
    // Twice the shortest deadline, well within the one of its length.
    vi.advanceTimersByTime(PARSE_DEADLINE_MS * 2);
    if (answered) threads.started[1]!.answer(long);
    else vi.advanceTimersByTime(aloneDeadline(long.length) - PARSE_DEADLINE_MS * 2);
    frames.frame();
    expect(got).toEqual([answered ? parseRequest(block(long)) : null]);
    expect(threads.started[1]!.terminated).toBe(!answered);
  });

  it('counts no deadline while a thread loads the parser; one that never loads fails, and the text it never read goes to the next as it was', () => {
    const { threads, frames, parser } = parserWith({}, { slowStart: true });
    const got: [string, ParsedTree][] = [];
    const deferred: string[] = [];
    parser.parse(block('a'), (tree) => got.push(['a', tree]), { deferred: () => deferred.push('a') });
    vi.advanceTimersByTime(THREAD_START_MS - 1);
    expect(threads.started[0]!.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(threads.started[0]!.terminated).toBe(true);
    expect(deferred).toEqual([]);
    expect(threads.started[1]!.sent.map(sources)).toEqual([['a']]);
    // Loaded, the thread has the deadline of a batch from then.
    threads.started[1]!.ready();
    vi.advanceTimersByTime(BUSY_PARSE_DEADLINE_MS - 1);
    threads.started[1]!.answer('a');
    frames.frame();
    expect(got).toEqual([['a', parseRequest(block('a'))]]);
  });

  it('gives a text asked again alone its whole deadline on the fresh thread, once that has loaded the parser', () => {
    const { threads, frames, parser } = parserWith({}, { slowStart: true });
    const got: ParsedTree[] = [];
    parser.parse(block('slow'), (tree) => got.push(tree));
    threads.started[0]!.ready();
    vi.advanceTimersByTime(BUSY_PARSE_DEADLINE_MS);
    // Late once: asked alone on the thread started in the place of the one ended, which loads for
    // longer than the text's deadline.
    expect(threads.started[1]!.sent.map(sources)).toEqual([['slow']]);
    vi.advanceTimersByTime(aloneDeadline('slow'.length) * 2);
    expect(threads.started[1]!.terminated).toBe(false);
    threads.started[1]!.ready();
    vi.advanceTimersByTime(aloneDeadline('slow'.length) - 1);
    threads.started[1]!.answer('slow');
    frames.frame();
    expect(got).toEqual([parseRequest(block('slow'))]);
  });

  it('asks a text again when its thread fails, answers it with null when it fails alone, and stops starting threads that keep failing', async () => {
    const { parsed, loadPageParser } = pageParser();
    const { threads, frames, parser } = parserWith({ loadPageParser });
    const got: [string, ParsedTree][] = [];
    parser.parse(block('a'), (tree) => got.push(['a', tree]));
    threads.started[0]!.onerror?.({} as ErrorEvent);
    expect(threads.started[1]!.sent.map(sources)).toEqual([['a']]);
    threads.started[1]!.onerror?.({} as ErrorEvent);
    parser.parse(block('b'), (tree) => got.push(['b', tree]));
    threads.started[2]!.onerror?.({} as ErrorEvent);
    expect(threads.started).toHaveLength(3);
    await vi.runAllTimersAsync();
    frames.frame();
    // The page's own parse takes over, for small texts only.
    expect(got).toEqual([
      ['a', null],
      ['b', parseRequest(block('b'))],
    ]);
    expect(parsed).toEqual([requestKey(block('b'))]);
  });

  // The parser's worst shape for its length: lists nested one in another on a line.
  const atLimit = `${'- '.repeat(PAGE_PARSE_CHARACTERS / 2 - 1)}x`.padEnd(PAGE_PARSE_CHARACTERS, 'y');
  const overLimit = `${atLimit}z`;

  it.each([
    ['no thread can start', () => {
      throw new Error('workers are refused');
    }],
    ['the page has no workers', undefined],
  ])('where %s, parses a text up to the limit on the page a task later and answers a longer one with null unparsed', async (_case, startWorker) => {
    const { parsed, loadPageParser } = pageParser();
    const frames = manualFrames();
    const parser = createMarkdownParser({ ...(startWorker ? { startWorker } : {}), loadPageParser, drawing: frames.drawing });
    const got: [string, ParsedTree][] = [];
    expect(atLimit).toHaveLength(PAGE_PARSE_CHARACTERS);
    for (const source of ['**a**', atLimit, overLimit]) parser.parse(block(source), (tree) => got.push([source, tree]));
    await Promise.resolve();
    frames.frame();
    expect(got).toEqual([]);
    await vi.runAllTimersAsync();
    frames.frame();
    expect(got).toEqual([['**a**', parseRequest(block('**a**'))], [atLimit, parseRequest(block(atLimit))], [overLimit, null]]);
    expect(parsed).toEqual([requestKey(block('**a**')), requestKey(block(atLimit))]);
  });

  it('where no thread can start, a parse dropped while the parser loads is never run, and one the parser cannot load is answered with null', async () => {
    const loads: { resolve: (parse: (request: ParseRequest) => ParsedTree) => void; reject: () => void }[] = [];
    const parsed: ParseRequest[] = [];
    const frames = manualFrames();
    const parser = createMarkdownParser({
      startWorker: () => {
        throw new Error('workers are refused');
      },
      loadPageParser: () => new Promise((resolve, reject) => loads.push({ resolve, reject })),
      drawing: frames.drawing,
      plainTrees: false,
    });
    const got: string[] = [];
    const old = parser.parse(block('old'), () => got.push('old'));
    parser.parse(block('new'), (tree) => got.push(`new ${tree === null ? 'null' : 'tree'}`));
    await vi.advanceTimersByTimeAsync(0);
    old.cancel('left');
    await vi.advanceTimersByTimeAsync(0);
    loads[0]!.resolve((request) => (parsed.push(request), parseRequest(request)));
    await vi.advanceTimersByTimeAsync(0);
    loads[1]!.reject();
    await vi.runAllTimersAsync();
    frames.frame();
    expect(parsed).toEqual([]);
    expect(got).toEqual(['new null']);
  });

  it('keeps answers for as many characters as it may, dropping the oldest', () => {
    const { threads, parser } = parserWith({ keptCharacters: 10 });
    for (const source of ['aaa', 'bbb']) {
      parser.parse(block(source), () => undefined);
      threads.started[0]!.answer(source);
    }
    expect(parser.cached(block('aaa'))).not.toBeUndefined();
    parser.parse(block('ccc'), () => undefined);
    threads.started[0]!.answer('ccc');
    expect(parser.cached(block('aaa'))).toBeUndefined();
    expect(parser.cached(block('ccc'))).not.toBeUndefined();
  });
});
