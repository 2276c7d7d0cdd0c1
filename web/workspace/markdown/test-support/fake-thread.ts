// A markdown thread for tests: it answers each batch a task later (with the real parse unless told
// otherwise), but stops at the first text `hangs` picks and stays silent from there on, as the
// thread would while it works for seconds on it.
import { act } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

import { parseRequest } from '../markdown-parse';
import type { ParseAnswers, ParseBatch, ParseRequest, ParsedTree, ThreadMessage } from '../parse-request';
import { createMarkdownParser, replaceMarkdownParser, type ParserPort } from '../markdown-parse-client';
import { inProcessParser } from './in-process-parser';

export function fakeThreadParser(hangs: (request: ParseRequest) => boolean, answer: (request: ParseRequest) => ParsedTree = parseRequest) {
  const asked: ParseRequest[] = [];
  let started = 0;
  const startWorker = (): ParserPort => {
    started += 1;
    let ended = false;
    let loaded = false;
    const port: ParserPort = {
      postMessage({ batch }: ParseBatch) {
        // Loaded by its first batch, as a warm thread is.
        if (!loaded) port.onmessage?.({ data: { ready: true } } as MessageEvent<ThreadMessage>);
        loaded = true;
        const answers: ParseAnswers['answers'] = [];
        let hung = false;
        for (const { id, ...request } of batch) {
          asked.push(request);
          hung ||= hangs(request);
          if (!hung) answers.push({ id, tree: answer(request) });
        }
        setTimeout(() => {
          if (!ended && answers.length > 0) port.onmessage?.({ data: { answers } } as MessageEvent<ThreadMessage>);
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
  replaceMarkdownParser(createMarkdownParser({ startWorker, threads: 1 }));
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
 * than a few thousand characters (to draw it, or to read its definitions or calls) and answers the
 * others. Gives the requests it was asked.
 */
export function slowThreadForEachTest(): { asked: () => ParseRequest[] } {
  let thread: ReturnType<typeof fakeThreadParser>;
  beforeEach(() => {
    vi.useFakeTimers();
    thread = fakeThreadParser((request) => 'source' in request && request.source.length > SLOW_THREAD_ANSWERS_UP_TO);
  });
  afterEach(() => {
    thread.restore();
    vi.useRealTimers();
  });
  return { asked: () => thread.asked };
}

/**
 * For each test of the suite: fake timers, and a thread that answers every request until it is told
 * to fall silent; from then on it reads only what a text defines, and parses nothing to be drawn.
 * `awhile` runs the page's tasks for a moment, well within the time a parse may take.
 */
export function threadFallingSilentForEachTest(): { fallSilent: () => void; awhile: () => Promise<void> } {
  let thread: ReturnType<typeof fakeThreadParser>;
  let silent = false;
  beforeEach(() => {
    vi.useFakeTimers();
    silent = false;
    thread = fakeThreadParser((request) => silent && request.kind !== 'definitions');
  });
  afterEach(() => {
    thread.restore();
    vi.useRealTimers();
  });
  return {
    fallSilent: () => {
      silent = true;
    },
    awhile: () =>
      act(async () => {
        await vi.advanceTimersByTimeAsync(100);
      }),
  };
}
