import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createTableRowsParser, type ParsedRows } from './table-rows-client';
import { parseTableRows, type TableRowsAnswer, type TableRowsRequest } from './table-rows';

const head = '| a | b |\n|---|---|';
const chunk = '| 1 | **2** |\n| 3 | 4 |';

function fakeWorker() {
  const port = {
    sent: [] as TableRowsRequest[],
    terminated: false,
    postMessage(request: TableRowsRequest) {
      port.sent.push(request);
    },
    terminate() {
      port.terminated = true;
    },
    onmessage: null as ((event: MessageEvent<TableRowsAnswer>) => void) | null,
    onerror: null as ((event: ErrorEvent) => void) | null,
    answer(reply: TableRowsAnswer) {
      port.onmessage?.({ data: reply } as MessageEvent<TableRowsAnswer>);
    },
  };
  return port;
}

describe('createTableRowsParser', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('has the worker parse each chunk and hands on its rows; a cancelled chunk is dropped on both sides', () => {
    const port = fakeWorker();
    const parser = createTableRowsParser({ startWorker: () => port });
    const got: [string, ParsedRows][] = [];
    parser.parse(head, chunk, (rows) => got.push(['first', rows]));
    const cancel = parser.parse(head, '| 5 | 6 |', (rows) => got.push(['second', rows]));
    expect(port.sent).toEqual([
      { kind: 'parse', id: 1, head, rows: chunk },
      { kind: 'parse', id: 2, head, rows: '| 5 | 6 |' },
    ]);
    cancel();
    expect(port.sent[2]).toEqual({ kind: 'cancel', id: 2 });
    const rows = parseTableRows(head, chunk);
    port.answer({ id: 1, rows });
    port.answer({ id: 2, rows: [] });
    vi.runAllTimers();
    expect(got).toEqual([['first', rows]]);
    expect(port.terminated).toBe(false);
  });

  it.each([
    ['the worker fails', (port: ReturnType<typeof fakeWorker>) => port.onerror?.({} as ErrorEvent)],
    ['the worker stays silent past the limit', () => vi.advanceTimersByTime(1)],
  ])('parses the waiting chunks on the page when %s', (_case, fail) => {
    const port = fakeWorker();
    const parser = createTableRowsParser({ startWorker: () => port });
    const got: ParsedRows[] = [];
    parser.parse(head, chunk, (rows) => got.push(rows));
    parser.parse(head, '| 5 | 6 |', (rows) => got.push(rows));
    vi.advanceTimersByTime(14_999);
    expect(got).toEqual([]);
    fail(port);
    expect(port.terminated).toBe(true);
    vi.runAllTimers();
    expect(got).toEqual([parseTableRows(head, chunk), parseTableRows(head, '| 5 | 6 |')]);
    // Later chunks go straight to the page.
    parser.parse(head, chunk, (rows) => got.push(rows));
    vi.runAllTimers();
    expect(got).toHaveLength(3);
    expect(port.sent).toHaveLength(2);
  });

  it('keeps waiting while the worker answers, each answer restarting the limit', () => {
    const port = fakeWorker();
    const parser = createTableRowsParser({ startWorker: () => port });
    const got: ParsedRows[] = [];
    for (let index = 0; index < 3; index += 1) parser.parse(head, chunk, (rows) => got.push(rows));
    for (const id of [1, 2, 3]) {
      vi.advanceTimersByTime(10_000);
      port.answer({ id, rows: [] });
    }
    expect(got).toEqual([[], [], []]);
    expect(port.terminated).toBe(false);
  });

  it('parses on the page a chunk the worker could not parse', () => {
    const port = fakeWorker();
    const parser = createTableRowsParser({ startWorker: () => port });
    const got: ParsedRows[] = [];
    parser.parse(head, chunk, (rows) => got.push(rows));
    port.answer({ id: 1, rows: null });
    expect(got).toEqual([parseTableRows(head, chunk)]);
  });

  it('parses on the page, one chunk a task, where no worker can start', () => {
    const parser = createTableRowsParser({
      startWorker: () => {
        throw new Error('workers are refused');
      },
    });
    const got: ParsedRows[] = [];
    parser.parse(head, chunk, (rows) => got.push(rows));
    parser.parse(head, '| 5 | 6 |', (rows) => got.push(rows));
    expect(got).toEqual([]);
    vi.advanceTimersToNextTimer();
    expect(got).toEqual([parseTableRows(head, chunk)]);
    vi.advanceTimersToNextTimer();
    expect(got).toEqual([parseTableRows(head, chunk), parseTableRows(head, '| 5 | 6 |')]);
  });
});
