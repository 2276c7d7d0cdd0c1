// A stand-in for the "/model-settings" requests in unit tests: each route answers from a table;
// a route may return a promise the test settles itself. Every request is logged with its body.
import type { ModelProvider, ModelSettings } from '../model-records';

export type Route = (body: any) => unknown;

export interface LoggedRequest {
  method: string;
  path: string;
  body: any;
}

export function fakeModelService(routes: Record<string, Route>) {
  const log: LoggedRequest[] = [];
  const fetch = vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const path = String(input).replace(/^\/api/, '');
    const method = init?.method ?? 'GET';
    const body = init?.body ? JSON.parse(String(init.body)) : undefined;
    log.push({ method, path, body });
    const route = routes[`${method} ${path}`];
    if (!route) return new Response(JSON.stringify({ error: '接口不存在' }), { status: 404 });
    try {
      return new Response(JSON.stringify((await route(body)) ?? {}), { status: 200 });
    } catch (failure) {
      return new Response(JSON.stringify({ error: String((failure as Error).message) }), { status: 400 });
    }
  });
  return {
    log,
    fetch,
    posts: (path: string) => log.filter((entry) => entry.method === 'POST' && entry.path === path).map((entry) => entry.body),
    gets: (path: string) => log.filter((entry) => entry.method === 'GET' && entry.path === path).length,
  };
}

export function settings(overrides: Partial<ModelSettings> = {}): ModelSettings {
  return {
    models: [
      { id: 'office/qwen3', name: 'Qwen 3' },
      { id: 'openai/gpt-5', name: 'GPT-5' },
    ],
    defaultModel: 'openai/gpt-5',
    checks: {},
    busy: false,
    ...overrides,
  };
}

export function provider(id: string, overrides: Partial<ModelProvider> = {}): ModelProvider {
  return { id, name: id, oauth: [], apiKey: true, custom: null, connected: false, modelCount: 1, ...overrides };
}

export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}
