import type { Root } from 'hast';
import { describe, expect, it, vi } from 'vitest';

import { createDrawingQueue } from './drawing-queue';
import { createMarkdownParser, type ParserPort } from './markdown-parse-client';
import { parseRequest } from './markdown-parse';
import type { ParseAnswers, ParseBatch, ParseMessage, ParsedTree } from './parse-request';
import { answerBatch } from './thread-answers';
import { measureTree, partsMeasure } from './tree-depth';
import { appendPart, nodeCounts, PART_NODES, treeParts } from './tree-parts';

const code = `\`\`\`c\n${Array.from({ length: 2_000 }, (_, line) => `int line${line} = ${line}; /* ${line} */`).join('\n')}\n\`\`\``;
const list = Array.from({ length: 3_000 }, (_, item) => `- item **${item}**`).join('\n');
const nodesIn = (message: ParseAnswers) => message.answers.reduce((sum, answer) => sum + ('part' in answer ? answer.part.nodes.reduce((count, node) => count + nodeCounts({ type: 'root', children: [node] }).total - 1, 0) : answer.tree ? nodeCounts(answer.tree).total : 1), 0);

function answered(batch: ParseMessage[]): ParseAnswers[] {
  const sent: ParseAnswers[] = [];
  answerBatch(batch, parseRequest, (message) => sent.push(structuredClone(message)), () => 0);
  return sent;
}

describe('the markdown thread', () => {
  it.each([
    ['a long code block', code],
    ['a long list', list],
  ])('sends the tree of %s in parts, no message holding more nodes than the page reads in a short task', (_shape, source) => {
    const whole = parseRequest({ kind: 'block', source })!;
    expect(nodeCounts(whole).total).toBeGreaterThan(PART_NODES * 3);
    const sent = answered([{ id: 1, kind: 'block', source }]);
    expect(sent.length).toBeGreaterThan(3);
    expect(Math.max(...sent.map(nodesIn))).toBeLessThanOrEqual(PART_NODES);
  });

  it('gathers small answers into one message', () => {
    const sent = answered(Array.from({ length: 50 }, (_, id) => ({ id, kind: 'block' as const, source: `Paragraph *${id}*.` })));
    expect(sent).toHaveLength(1);
    expect(sent[0]!.answers.map(({ id }) => id)).toEqual(Array.from({ length: 50 }, (_, id) => id));
  });

  it.each([
    ['a list', list],
    ['quotes 40 deep', `${'> '.repeat(40)}deep *words*\n\n${'> '.repeat(3)}x`],
  ])('cuts %s into parts that put it together again, measured as they come as the whole tree measures', (_shape, source) => {
    const tree = parseRequest({ kind: 'block', source })!;
    for (const most of [1, 7, 500]) {
      const rebuilt: Root = { type: 'root', children: [] };
      const measure = partsMeasure();
      for (const part of treeParts(tree, most)) {
        expect(appendPart(rebuilt, part)).toBe(true);
        measure.add(part.nodes, part.at.length);
      }
      measure.done(rebuilt);
      expect(rebuilt).toEqual(tree);
      expect(measureTree(rebuilt)).toEqual(measureTree(structuredClone(tree)));
    }
  });
});

describe('the page', () => {
  it('puts together a big tree that comes in parts, each part a message, and draws it whole', async () => {
    vi.useFakeTimers();
    try {
      const start = (): ParserPort => {
        const port: ParserPort = {
          postMessage({ batch }: ParseBatch) {
            answerBatch(batch, parseRequest, (message) => {
              const copy = structuredClone(message);
              setTimeout(() => port.onmessage?.({ data: copy } as MessageEvent<ParseAnswers>), 0);
            });
          },
          terminate() {},
          onmessage: null,
          onerror: null,
        };
        return port;
      };
      const parser = createMarkdownParser({ startWorker: start, threads: 1, drawing: createDrawingQueue({ frames: { request: (callback) => (setTimeout(callback, 0), () => undefined) } }) });
      let tree: ParsedTree | undefined;
      parser.parse({ kind: 'block', source: code }, (answer) => (tree = answer));
      await vi.runAllTimersAsync();
      expect(tree).toEqual(parseRequest({ kind: 'block', source: code }));
    } finally {
      vi.useRealTimers();
    }
  });
});
