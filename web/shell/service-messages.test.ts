// @vitest-environment node
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

import { uiMessagesEn } from './messages';
import { serviceMessagesEn } from './service-messages';
import { createServiceTextTranslator } from './service-text-translator';

// The service keeps every text it writes into an error body in one frozen table.
const serviceTextsPath = fileURLToPath(new URL('../../service/http/texts.mjs', import.meta.url));
const { texts: serviceTexts } = (await import(/* @vite-ignore */ serviceTextsPath)) as { texts: Record<string, string> };

const slots = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort().join();

describe('serviceMessagesEn', () => {
  it('uses the slots of its key in every English text', () => {
    const mismatched = Object.entries(serviceMessagesEn).filter(([key, english]) => slots(key) !== slots(english));
    expect(mismatched).toEqual([]);
  });

  it('has no key made only of digits, which would lose its place in the table', () => {
    expect(Object.keys(serviceMessagesEn).filter((key) => /^\d+$/.test(key))).toEqual([]);
  });

  it('holds every text the local service writes into an error body', () => {
    const missing = Object.values(serviceTexts).filter((text) => !(text in serviceMessagesEn));
    expect(missing).toEqual([]);
  });
});

// Every activity line the stand-in writes into a task's history, walked by answering its requests
// over HTTP: each must read in English through a row of the table, whatever its slots hold.
describe('the local service\'s activity lines', () => {
  const supportPath = fileURLToPath(new URL('../../service/http/test-support.mjs', import.meta.url));
  const TASK_ID = '11111111-1111-4111-8111-111111111111';
  const OWNER = { id: 'owner-1', name: 'Owner', owner: true };
  const han = /\p{Script=Han}/u;

  it('each has its row, with the permission or the answer as a slot', async () => {
    const { startTestServer, TestClient } = (await import(/* @vite-ignore */ supportPath)) as {
      startTestServer: (options: object) => Promise<{ port: number; close: () => Promise<void> }>;
      TestClient: new (port: number) => { signInDesktop(): Promise<unknown>; api(path: string, body?: object): Promise<{ status: number; json: { activities: { text: string }[] } }> };
    };
    const task = {
      id: TASK_ID, title: 't', description: 'd', criteria: '', state: 'waiting_approval', version: 1, sessionID: 'ses_1', runAfter: 1,
      messages: [], creatorID: OWNER.id, assigneeID: OWNER.id, approverID: OWNER.id, approvalMode: 'ask', model: null, reasoningEffort: null,
      projectID: null, inputFiles: [], artifacts: [], error: null, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
      approvals: [{ id: 'run', permission: 'bash', metadata: { command: 'ls' } }, { id: 'write', permission: 'edit', patterns: ['src/**'] }],
      questions: [{ id: 'where', questions: [{ question: 'Where?', options: [] }] }],
    };
    const service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], records: { tasks: [task] }, engine: { stepDelayMs: 60_000 } } });
    try {
      const client = new TestClient(service.port);
      await client.signInDesktop();
      for (const [path, body] of [
        [`/tasks/${TASK_ID}/permissions/run`, { reply: 'once' }],
        [`/tasks/${TASK_ID}/questions/where`, { answers: [['Wiki']] }],
        [`/tasks/${TASK_ID}/permissions/write`, { reply: 'reject' }],
      ] as const) {
        expect((await client.api(path, body)).status).toBe(200);
      }
      const lines = (await client.api(`/tasks/${TASK_ID}`)).json.activities.map((activity) => activity.text);
      expect(lines).toHaveLength(3);
      const translator = createServiceTextTranslator(uiMessagesEn, serviceMessagesEn);
      const untranslated = lines.filter((line) => han.test(translator.translate(line, 'en')));
      expect(untranslated).toEqual([]);
      expect(lines.map((line) => translator.translate(line, 'en'))).toEqual(['bash: allowed once', 'Additional information: Wiki', 'edit: rejected']);
    } finally {
      await service.close();
    }
  });
});
