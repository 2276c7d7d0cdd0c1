// How the markdown thread answers a batch: one request after another, the answers gathered into few
// messages (at most one per few milliseconds of work, and no more nodes to a message than the page
// reads in a short task), a big tree in parts, each a message of its own (tree-parts.ts). The page
// sees the thread move on from each long parse (markdown-parse-client.ts measures its deadline from
// the last message).
import type { ParseAnswer, ParseAnswers, ParseMessage, ParseRequest, ParsedTree } from './parse-request';
import { nodeCounts, PART_NODES, treeParts } from './tree-parts';

/** The longest a done answer waits for others before it is sent. */
export const GATHER_MS = 8;

export function answerBatch(batch: readonly ParseMessage[], parse: (request: ParseRequest) => ParsedTree, send: (message: ParseAnswers) => void, now: () => number = () => performance.now(), most = PART_NODES): void {
  let answers: ParseAnswer[] = [];
  let nodes = 0;
  let sentAt = now();
  const flush = () => {
    if (answers.length > 0) send({ answers });
    answers = [];
    nodes = 0;
    sentAt = now();
  };
  for (const { id, ...request } of batch) {
    const tree = parse(request);
    const counts = tree ? nodeCounts(tree) : undefined;
    const total = counts?.total ?? 1;
    if (tree && total > most) {
      flush();
      const parts = treeParts(tree, most, counts);
      parts.forEach((part, index) => send({ answers: [{ id, part, last: index === parts.length - 1 }] }));
      sentAt = now();
      continue;
    }
    if (nodes + total > most) flush();
    answers.push({ id, tree });
    nodes += total;
    if (now() - sentAt >= GATHER_MS) flush();
  }
  flush();
}
