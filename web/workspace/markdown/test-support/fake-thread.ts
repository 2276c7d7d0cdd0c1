// A markdown thread for tests: it answers each request a task later (with the real parse unless told
// otherwise), but stays silent on the texts `hangs` picks, as the thread would while it works for
// seconds on them.
import { afterEach, beforeEach, vi } from 'vitest';

import { parseRequest } from '../markdown-parse';
import type { ParseAnswer, ParseMessage, ParseRequest, ParsedTree } from '../parse-request';
import { createMarkdownParser, replaceMarkdownParser, type ParserPort } from '../markdown-parse-client';
import { inProcessParser } from './in-process-parser';

export function fakeThreadParser(hangs: (request: ParseRequest) => boolean, answer: (request: ParseRequest) => ParsedTree = parseRequest) {
  const asked: ParseRequest[] = [];
  let started = 0;
  const startWorker = (): ParserPort => {
    started += 1;
    let ended = false;
    const port: ParserPort = {
      postMessage({ id, ...request }: ParseMessage) {
        asked.push(request);
        if (hangs(request)) return;
        setTimeout(() => {
          if (!ended) port.onmessage?.({ data: { id, tree: answer(request) } } as MessageEvent<ParseAnswer>);
        }, 0);
      },
      terminate() {
        ended = true;
      },
      onmessage: null,
      onerror: null,
    };
    return port;
  };
  replaceMarkdownParser(createMarkdownParser({ startWorker }));
  return {
    asked,
    started: () => started,
    restore: () => replaceMarkdownParser(inProcessParser),
  };
}

/** The most characters of a block the slow thread answers. */
export const SLOW_THREAD_ANSWERS_UP_TO = 2_000;

/**
 * For each test of the suite: fake timers, and a thread that works for seconds on any block longer
 * than a few thousand characters and answers the others. Gives the requests it was asked.
 */
export function slowThreadForEachTest(): { asked: () => ParseRequest[] } {
  let thread: ReturnType<typeof fakeThreadParser>;
  beforeEach(() => {
    vi.useFakeTimers();
    thread = fakeThreadParser((request) => request.kind === 'block' && request.source.length > SLOW_THREAD_ANSWERS_UP_TO);
  });
  afterEach(() => {
    thread.restore();
    vi.useRealTimers();
  });
  return { asked: () => thread.asked };
}
