// A markdown thread for tests: it answers each request a task later (with the real parse unless told
// otherwise), but stays silent on the texts `hangs` picks, as the thread would while it works for
// seconds on them.
import { parseRequest, type ParseAnswer, type ParseMessage, type ParseRequest, type ParsedTree } from '../markdown-parse';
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
