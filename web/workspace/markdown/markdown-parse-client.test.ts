import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createMarkdownParser, DROPPED_PARSE_PATIENCE_MS, PAGE_PARSE_CHARACTERS, PARSE_DEADLINE_MS, type ParserPort } from './markdown-parse-client';
import { parseRequest } from './markdown-parse';
import { requestKey, type ParseAnswer, type ParseMessage, type ParseRequest, type ParsedTree } from './parse-request';

const block = (source: string) => ({ kind: 'block' as const, source });

/** A thread that answers only when told to; each start is a new one. */
function fakeThreads() {
  const started: (ParserPort & { sent: ParseMessage[]; terminated: boolean; answer(id: number): void })[] = [];
  const start = () => {
    const port = {
      sent: [] as ParseMessage[],
      terminated: false,
      postMessage(message: ParseMessage) {
        port.sent.push(message);
      },
      terminate() {
        port.terminated = true;
      },
      onmessage: null as ((event: MessageEvent<ParseAnswer>) => void) | null,
      onerror: null as ((event: ErrorEvent) => void) | null,
      answer(id: number) {
        const { id: _id, ...request } = port.sent.find((message) => message.id === id)!;
        port.onmessage?.({ data: { id, tree: parseRequest(request) } } as MessageEvent<ParseAnswer>);
      },
    };
    started.push(port);
    return port;
  };
  return { started, start };
}

describe('createMarkdownParser', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends one parse at a time, hands each tree on and keeps it for the same text', () => {
    const threads = fakeThreads();
    const parser = createMarkdownParser({ startWorker: threads.start });
    const got: ParsedTree[] = [];
    parser.parse(block('**a**'), (tree) => got.push(tree));
    parser.parse(block('b'), (tree) => got.push(tree));
    const [thread] = threads.started;
    expect(thread!.sent.map((message) => message.id)).toEqual([1]);
    thread!.answer(1);
    expect(thread!.sent.map((message) => message.id)).toEqual([1, 2]);
    thread!.answer(2);
    expect(got).toEqual([parseRequest(block('**a**')), parseRequest(block('b'))]);
    expect(parser.cached(block('**a**'))).toEqual(got[0]);
    expect(parser.cached(block('c'))).toBeUndefined();
    expect(threads.started).toHaveLength(1);
  });

  it('answers a parse that misses its deadline with null, and starts a fresh thread for the next', () => {
    const threads = fakeThreads();
    const parser = createMarkdownParser({ startWorker: threads.start });
    const got: [string, ParsedTree][] = [];
    parser.parse(block('slow'), (tree) => got.push(['slow', tree]));
    parser.parse(block('next'), (tree) => got.push(['next', tree]));
    vi.advanceTimersByTime(PARSE_DEADLINE_MS - 1);
    expect(got).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(got).toEqual([['slow', null]]);
    expect(threads.started[0]!.terminated).toBe(true);
    // The late answer of the ended thread is not taken.
    threads.started[0]!.answer(1);
    expect(got).toHaveLength(1);
    expect(threads.started[1]!.sent).toEqual([{ id: 2, kind: 'block', source: 'next' }]);
    threads.started[1]!.answer(2);
    expect(got[1]).toEqual(['next', parseRequest(block('next'))]);
    // The slow text is drawn as text when it comes again, without another parse.
    expect(parser.cached(block('slow'))).toBeNull();
  });

  it('drops a parse overtaken by a newer text: unsent it is never sent, running it is not handed on', () => {
    const threads = fakeThreads();
    const parser = createMarkdownParser({ startWorker: threads.start });
    const got: string[] = [];
    const cancelFirst = parser.parse(block('a'), () => got.push('a'));
    const cancelSecond = parser.parse(block('a b'), () => got.push('a b'));
    parser.parse(block('a b c'), () => got.push('a b c'));
    cancelSecond();
    cancelFirst();
    // Dropped soon after it started, the running parse is let finish: a new thread costs more.
    expect(threads.started[0]!.terminated).toBe(false);
    threads.started[0]!.answer(1);
    expect(threads.started[0]!.sent.map((message) => message.kind === 'block' && message.source)).toEqual(['a', 'a b c']);
    threads.started[0]!.answer(3);
    expect(got).toEqual(['a b c']);
  });

  it('ends a thread busy with a dropped parse that has run a while when newer work waits', () => {
    const threads = fakeThreads();
    const parser = createMarkdownParser({ startWorker: threads.start });
    const got: string[] = [];
    const cancel = parser.parse(block('old'), () => got.push('old'));
    parser.parse(block('new'), () => got.push('new'));
    vi.advanceTimersByTime(DROPPED_PARSE_PATIENCE_MS);
    cancel();
    expect(threads.started[0]!.terminated).toBe(true);
    expect(threads.started[1]!.sent.map((message) => message.kind === 'block' && message.source)).toEqual(['new']);
    threads.started[1]!.answer(2);
    expect(got).toEqual(['new']);
    // Nothing is kept for the text whose parse was cut short.
    expect(parser.cached(block('old'))).toBeUndefined();
  });

  const pageParser = () => {
    const parsed: string[] = [];
    const loadPageParser = () =>
      Promise.resolve((request: ParseRequest) => {
        parsed.push(requestKey(request));
        return parseRequest(request);
      });
    return { parsed, loadPageParser };
  };
  const large = `**${'a'.repeat(PAGE_PARSE_CHARACTERS)}**`;

  it.each([
    ['no thread can start', () => {
      throw new Error('workers are refused');
    }],
    ['the page has no workers', undefined],
  ])('where %s, parses a small text on the page a task later and answers a larger one with null unparsed', async (_case, startWorker) => {
    const { parsed, loadPageParser } = pageParser();
    const parser = createMarkdownParser({ ...(startWorker ? { startWorker } : {}), loadPageParser });
    const got: [string, ParsedTree][] = [];
    for (const source of ['**a**', large, 'b']) parser.parse(block(source), (tree) => got.push([source, tree]));
    await Promise.resolve();
    expect(got).toEqual([]);
    await vi.runAllTimersAsync();
    expect(got).toEqual([['**a**', parseRequest(block('**a**'))], [large, null], ['b', parseRequest(block('b'))]]);
    expect(parsed).toEqual([requestKey(block('**a**')), requestKey(block('b'))]);
  });

  it('where no thread can start, a parse dropped while the parser loads is never run, and one the parser cannot load is answered with null', async () => {
    const loads: { resolve: (parse: (request: ParseRequest) => ParsedTree) => void; reject: () => void }[] = [];
    const parsed: ParseRequest[] = [];
    const parser = createMarkdownParser({
      startWorker: () => {
        throw new Error('workers are refused');
      },
      loadPageParser: () => new Promise((resolve, reject) => loads.push({ resolve, reject })),
    });
    const got: string[] = [];
    const cancel = parser.parse(block('old'), () => got.push('old'));
    parser.parse(block('new'), (tree) => got.push(`new ${tree === null ? 'null' : 'tree'}`));
    vi.advanceTimersByTime(DROPPED_PARSE_PATIENCE_MS);
    cancel();
    await vi.advanceTimersByTimeAsync(0);
    expect(loads).toHaveLength(2);
    loads[0]!.resolve((request) => (parsed.push(request), parseRequest(request)));
    loads[1]!.reject();
    await vi.runAllTimersAsync();
    expect(parsed).toEqual([]);
    expect(got).toEqual(['new null']);
  });

  it('answers the running parse with null when its thread fails, and stops starting threads that keep failing', async () => {
    const threads = fakeThreads();
    const { loadPageParser } = pageParser();
    const parser = createMarkdownParser({ startWorker: threads.start, loadPageParser });
    const got: ParsedTree[] = [];
    for (const source of ['a', 'b', 'c', 'd']) parser.parse(block(source), (tree) => got.push(tree));
    for (let index = 0; index < 3; index += 1) threads.started[index]!.onerror?.({} as ErrorEvent);
    expect(got).toEqual([null, null, null]);
    expect(threads.started).toHaveLength(3);
    await vi.runAllTimersAsync();
    // The page's own parse takes over, for small texts only.
    expect(got).toEqual([null, null, null, parseRequest(block('d'))]);
  });

  it('keeps answers for as many characters as it may, dropping the oldest', () => {
    const threads = fakeThreads();
    const parser = createMarkdownParser({ startWorker: threads.start, keptCharacters: 10 });
    parser.parse(block('aaa'), () => undefined);
    threads.started[0]!.answer(1);
    parser.parse(block('bbb'), () => undefined);
    threads.started[0]!.answer(2);
    expect(parser.cached(block('aaa'))).not.toBeUndefined();
    parser.parse(block('ccc'), () => undefined);
    threads.started[0]!.answer(3);
    expect(parser.cached(block('aaa'))).toBeUndefined();
    expect(parser.cached(block('ccc'))).not.toBeUndefined();
  });
});
