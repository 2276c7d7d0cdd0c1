import { vi } from 'vitest';

import type { KnowledgeCatalog, KnowledgeEntry } from '../../../records/knowledge';

export type Reply = { status?: number; body: unknown } | Promise<{ status?: number; body: unknown }>;
export type Route = (body: Record<string, unknown> | undefined) => Reply;

export interface Call {
  method: string;
  path: string;
  body: Record<string, unknown> | undefined;
}

/** Answers "/api" requests from a table keyed "METHOD /path"; records every call. */
export function fakeService(routes: Record<string, Route>) {
  const calls: Call[] = [];
  const fetch = vi.fn(async (url: string, init?: RequestInit) => {
    const path = String(url).replace(/^\/api/, '');
    const method = init?.method ?? 'GET';
    const body = init?.body ? (JSON.parse(String(init.body)) as Record<string, unknown>) : undefined;
    calls.push({ method, path, body });
    const route = routes[`${method} ${path}`];
    if (!route) return new Response(JSON.stringify({ error: '接口不存在' }), { status: 404 });
    const reply = await route(body);
    return new Response(JSON.stringify(reply.body), { status: reply.status ?? 200 });
  });
  vi.stubGlobal('fetch', fetch);
  return {
    calls,
    count: (method: string, path: string) => calls.filter((call) => call.method === method && call.path === path).length,
    bodies: (method: string, path: string) => calls.filter((call) => call.method === method && call.path === path).map((call) => call.body),
  };
}

let counter = 0;

export function entry(fields: Partial<KnowledgeEntry> = {}): KnowledgeEntry {
  counter += 1;
  return {
    id: `00000000-0000-4000-8000-${String(counter).padStart(12, '0')}`,
    kind: 'memory',
    name: `entry ${counter}`,
    description: '',
    category: 'Wiki',
    revision: `${String(counter).padStart(4, '0')}${'a'.repeat(60)}`,
    updatedAt: '2026-01-01T00:00:00.000Z',
    nodeID: 'N'.repeat(32),
    projectID: null,
    sharedBrains: [],
    ...fields,
  };
}

export function catalog(entries: KnowledgeEntry[], fields: Partial<KnowledgeCatalog> = {}): KnowledgeCatalog {
  return { entries, brains: [], organization: null, ...fields };
}
