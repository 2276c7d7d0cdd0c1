// Scripted answers of the attention check for the controller's and the page's tests.
import { vi } from 'vitest';

import type { AttentionCheck, AttentionItem, AttentionPreferences } from '../attention-records';

export const UUID_A = '0f8fad5b-d9cb-469f-a165-70867728950e';
export const UUID_B = '7c9e6679-7425-40de-944b-e07fc1f90ae7';

export const preferences = (overrides: Partial<AttentionPreferences> = {}): AttentionPreferences => ({
  enabled: true,
  quietUntil: null,
  completionSound: 'bell',
  ...overrides,
});

export const item = (kind: AttentionItem['kind'], id = UUID_A, overrides: Partial<AttentionItem> = {}): AttentionItem => ({
  key: `${kind}:${id}`,
  kind,
  conversationKey: `local:${id}`,
  title: `任务 ${kind}`,
  detail: '等待你的审批',
  updatedAt: '2026-12-13T08:00:00.000Z',
  ...overrides,
});

export const check = (overrides: Partial<AttentionCheck> = {}): AttentionCheck => ({
  items: [],
  preferences: preferences(),
  notifications: [],
  ...overrides,
});

type Failure = { status: number; error: string };
type Answer = AttentionCheck | AttentionPreferences | Failure | 'hang';
const isFailure = (answer: object): answer is Failure => 'status' in answer;

// POST "/api/attention/check" answers from the queue (the last answer repeats); "hang" never
// answers until the caller aborts. Saves of the preferences echo the body unless told otherwise.
export function attentionService(answers: Answer[], save: (body: AttentionPreferences) => Answer | Promise<Answer> = (body) => body) {
  const checks: number[] = [];
  const saves: AttentionPreferences[] = [];
  let saved: AttentionPreferences | undefined;
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const path = new URL(url, 'http://127.0.0.1').pathname;
    let answer: Answer;
    if (path === '/api/attention/check') {
      checks.push(Date.now());
      answer = answers.length > 1 ? answers.shift()! : answers[0]!;
      // Once a save succeeded, the service answers with what it keeps.
      if (saved && typeof answer === 'object' && 'items' in answer) answer = { ...answer, preferences: saved };
    } else if (path === '/api/attention/preferences') {
      const body = JSON.parse(String(init.body)) as AttentionPreferences;
      saves.push(body);
      answer = await save(body);
      if (typeof answer === 'object' && !isFailure(answer)) saved = answer as AttentionPreferences;
    } else {
      answer = { status: 404, error: '接口不存在' };
    }
    if (answer === 'hang') {
      return new Promise<Response>((_, reject) => {
        init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')), { once: true });
      });
    }
    const [status, body] = isFailure(answer) ? [answer.status, { error: answer.error }] : [200, answer];
    return new Response(JSON.stringify(body), {
      status,
      headers: { 'Content-Type': 'application/json' },
    });
  });
  return { fetch, checks, saves };
}
