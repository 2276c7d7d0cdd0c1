// The local service for the devices views' tests: a function answers each request and every
// request is recorded.
import { vi } from 'vitest';

export interface SentRequest {
  method: string;
  path: string;
  body: unknown;
}

export type Answer = { status?: number; body: unknown } | Promise<never>;

export function stubApi(answer: (request: SentRequest) => Answer | undefined) {
  const sent: SentRequest[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const request = {
      method: init.method ?? 'GET',
      path: new URL(url, 'http://127.0.0.1').pathname.replace(/^\/api/, ''),
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
    };
    sent.push(request);
    const reply = (await answer(request)) ?? { status: 200, body: {} };
    return new Response(JSON.stringify(reply.body), { status: reply.status ?? 200, headers: { 'Content-Type': 'application/json' } });
  });
  vi.stubGlobal('fetch', fetch);
  return { sent, paths: () => sent.map((request) => `${request.method} ${request.path}`) };
}
