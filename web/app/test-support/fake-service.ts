// A stand-in for the local service's JSON interface: each route answers from a queue of replies
// (the last one repeats), and every request is recorded.

import { vi } from 'vitest';

export interface Reply {
  status: number;
  body: unknown;
  /** A reply body that is not JSON (a proxy's page), sent as it is. */
  text?: string;
}

export const ok = (body: unknown): Reply => ({ status: 200, body });
export const fail = (status: number, error: string): Reply => ({ status, body: { error } });
export const page = (status: number, text: string): Reply => ({ status, body: undefined, text });

export interface RecordedRequest {
  method: string;
  path: string;
  body: unknown;
  headers: Record<string, string>;
}

export function fakeService(routes: Record<string, Reply[]>) {
  const requests: RecordedRequest[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const method = init.method ?? 'GET';
    const path = new URL(url, 'http://127.0.0.1').pathname;
    requests.push({
      method,
      path,
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
      headers: { ...(init.headers as Record<string, string>) },
    });
    const queue = routes[`${method} ${path}`];
    const reply = queue && (queue.length > 1 ? queue.shift()! : queue[0]!);
    const { status, body, text } = reply ?? fail(404, '接口不存在');
    return new Response(text ?? JSON.stringify(body), { status, headers: { 'Content-Type': text === undefined ? 'application/json' : 'text/html' } });
  });
  return {
    fetch,
    requests,
    routes,
    count: (method: string, path: string) => requests.filter((each) => each.method === method && each.path === path).length,
  };
}
