// Parses the chunks of long tables off the page's thread: a parse of a few hundred rows takes the
// page's thread for a long moment on a busy machine, a parse on the table-rows thread does not.
// Where no worker can start, or it fails or falls silent with work pending, the chunks are parsed
// on the page instead, one a task.
import type { Element } from 'hast';

import { parseTableRows, type TableRowsAnswer, type TableRowsRequest } from './table-rows';

interface Port {
  postMessage(request: TableRowsRequest): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<TableRowsAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

/** A chunk's rows, or the fault its parse met (drawn by the block's error boundary). */
export type ParsedRows = Element[] | Error;

export interface TableRowsParser {
  /** Parses `rows` under `head` and hands the result to `done`, later; the returned call cancels. */
  parse(head: string, rows: string, done: (rows: ParsedRows) => void): () => void;
}

export interface TableRowsParserOptions {
  startWorker?: () => Port;
  /** How long the worker may stay silent while a chunk waits before the page parses them itself. */
  silenceLimitMilliseconds?: number;
}

export const WORKER_SILENCE_LIMIT_MS = 15_000;

function startTableRowsWorker(): Port {
  return new Worker(new URL('./table-rows.worker.ts', import.meta.url), { type: 'module', name: 'table-rows' });
}

function parseOnPage(head: string, rows: string): ParsedRows {
  try {
    return parseTableRows(head, rows);
  } catch (fault) {
    return fault instanceof Error ? fault : new Error(String(fault));
  }
}

export function createTableRowsParser(options: TableRowsParserOptions = {}): TableRowsParser {
  const silenceLimit = options.silenceLimitMilliseconds ?? WORKER_SILENCE_LIMIT_MS;
  const pending = new Map<number, { head: string; rows: string; done: (rows: ParsedRows) => void }>();
  let lastId = 0;
  let port: Port | null = null;
  let watchdog: ReturnType<typeof setTimeout> | undefined;
  let pageTimer: ReturnType<typeof setTimeout> | undefined;

  try {
    if (options.startWorker || typeof Worker === 'function') port = (options.startWorker ?? startTableRowsWorker)();
  } catch {
    port = null;
  }

  const settle = (id: number, rows: ParsedRows) => {
    const chunk = pending.get(id);
    if (!chunk) return;
    pending.delete(id);
    chunk.done(rows);
  };

  // The page's own parse: the oldest waiting chunk, one a task.
  const parseNextOnPage = () => {
    pageTimer = undefined;
    const next = pending.entries().next();
    if (next.done) return;
    const [id, chunk] = next.value;
    settle(id, parseOnPage(chunk.head, chunk.rows));
    schedulePage();
  };
  const schedulePage = () => {
    if (pageTimer === undefined && pending.size > 0) pageTimer = setTimeout(parseNextOnPage, 0);
  };

  const armWatchdog = () => {
    clearTimeout(watchdog);
    watchdog = pending.size > 0 ? setTimeout(giveUpWorker, silenceLimit) : undefined;
  };
  function giveUpWorker() {
    clearTimeout(watchdog);
    port?.terminate();
    port = null;
    schedulePage();
  }

  if (port) {
    port.onmessage = ({ data }) => {
      const chunk = pending.get(data.id);
      settle(data.id, data.rows ?? (chunk ? parseOnPage(chunk.head, chunk.rows) : []));
      armWatchdog();
    };
    port.onerror = giveUpWorker;
  }

  return {
    parse(head, rows, done) {
      const id = (lastId += 1);
      pending.set(id, { head, rows, done });
      if (port) {
        port.postMessage({ kind: 'parse', id, head, rows });
        if (watchdog === undefined) armWatchdog();
      } else schedulePage();
      return () => {
        if (!pending.delete(id)) return;
        port?.postMessage({ kind: 'cancel', id });
        if (pending.size === 0 && port) armWatchdog();
      };
    },
  };
}

let shared: TableRowsParser | null = null;

/** The page's one parser, its worker started with the first long table. */
export function tableRowsParser(): TableRowsParser {
  shared ??= createTableRowsParser();
  return shared;
}
