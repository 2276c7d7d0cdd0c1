import { describe, expect, it } from 'vitest';

import { chooseDraftStore, parseDraftStore, seedComposerChoices } from './draft-load';
import { UNFINISHED_UPLOAD_ERROR } from './draft-model';

const WORKFLOW_KEY = 'workflow:0f8fad5b-d9cb-469f-a165-70867728950e';
const REQUEST_ID = '7c9e6679-7425-40de-944b-e07fc1f90ae7';
const DEVICE = 'AbCdEfGhIjKlMnOpQrStUvWxYz012_-9';

function draft(overrides: Record<string, unknown> = {}) {
  return { text: 'hello', routing: { kind: 'local' }, requestID: REQUEST_ID, files: [], ...overrides };
}

function storeText(drafts: Record<string, unknown>, extra: Record<string, unknown> = {}) {
  return JSON.stringify({ version: 1, savedAt: 10, drafts, ...extra });
}

const descriptor = {
  id: '16fd2706-8baf-433b-82eb-8c7fada847da',
  name: 'notes.txt',
  bytes: 12,
  sha256: 'a'.repeat(64),
  mime: 'application/octet-stream',
};

describe('choosing between the local and the service copy', () => {
  const local = (savedAt: number) => storeText({ [WORKFLOW_KEY]: draft({ text: 'local' }) }, { savedAt });
  const service = (savedAt: number) => storeText({ [WORKFLOW_KEY]: draft({ text: 'service' }) }, { savedAt });

  it.each([
    ['a tie goes to the service', local(50), service(50), 'service'],
    ['the newer service copy wins', local(50), service(51), 'service'],
    ['the newer local copy wins', local(51), service(50), 'local'],
    ['no service copy keeps the local one', local(5), '', 'local'],
    ['an unreadable local copy counts as time 0', '{oops', service(0), 'service'],
  ])('%s', (_name, localText, serviceText, expected) => {
    const chosen = chooseDraftStore(localText, serviceText);
    expect(chosen.drafts[WORKFLOW_KEY]?.text).toBe(expected);
  });
});

describe('validation of a stored store', () => {
  it.each([
    ['not JSON', 'nope'],
    ['another version', JSON.stringify({ version: 2, drafts: {} })],
    ['no drafts object', JSON.stringify({ version: 1, drafts: [] })],
  ])('%s gives an empty store with only a fresh new draft', (_name, text) => {
    const store = parseDraftStore(text);
    expect(Object.keys(store.drafts)).toEqual(['new']);
    expect(store.drafts.new?.text).toBe('');
    expect(store.savedAt).toBe(0);
  });

  it.each([
    ['a key of another kind', { 'task:0f8fad5b-d9cb-469f-a165-70867728950e': draft() }],
    ['13,000 characters of text', { [WORKFLOW_KEY]: draft({ text: 'x'.repeat(13_000) }) }],
    ['a request id that is not a UUID', { [WORKFLOW_KEY]: draft({ requestID: 'abc' }) }],
    ['an unknown routing kind', { [WORKFLOW_KEY]: draft({ routing: { kind: 'elsewhere' } }) }],
    ['a workflow target with extra keys', { [WORKFLOW_KEY]: draft({ routing: { kind: 'workflow', target: { mode: 'automatic', nodeID: DEVICE } } }) }],
    ['a locked target on a short device id', { [WORKFLOW_KEY]: draft({ routing: { kind: 'workflow', target: { mode: 'locked', nodeID: 'short' } } }) }],
  ])('drops an entry with %s', (_name, drafts) => {
    const store = parseDraftStore(storeText(drafts));
    expect(Object.keys(store.drafts)).toEqual(['new']);
  });

  it('keeps a locked workflow target and the text at exactly the limit', () => {
    const routing = { kind: 'workflow', target: { mode: 'locked', nodeID: DEVICE }, name: 'desk' };
    const store = parseDraftStore(storeText({ [WORKFLOW_KEY]: draft({ text: 'x'.repeat(12_000), routing }) }));
    expect(store.drafts[WORKFLOW_KEY]?.routing).toEqual(routing);
    expect(store.drafts[WORKFLOW_KEY]?.text).toHaveLength(12_000);
  });

  it('keeps five of six files and fails the ones that were not uploaded', () => {
    const files = [
      { id: 'a', file: { name: 'a.txt', size: 1, type: 'text/plain' }, state: 'complete', descriptor },
      { id: 'b', file: { name: 'b.txt', size: 1 }, state: 'uploading' },
      { id: 'c', file: { name: 'c.txt', size: 1, type: '' }, state: 'complete', descriptor: { ...descriptor, extra: 1 } },
      { id: 'd', file: { name: 'd.txt', size: 1, type: '' }, state: 'complete', descriptor },
      { id: 'e', file: { name: 'e.txt', size: 1, type: '' }, state: 'complete', descriptor },
      { id: 'f', file: { name: 'f.txt', size: 1, type: '' }, state: 'complete', descriptor },
    ];
    const kept = parseDraftStore(storeText({ [WORKFLOW_KEY]: draft({ files }) })).drafts[WORKFLOW_KEY]!.files;
    expect(kept.map((entry) => [entry.id, entry.state])).toEqual([
      ['a', 'complete'],
      ['b', 'failed'],
      ['c', 'failed'],
      ['d', 'complete'],
      ['e', 'complete'],
    ]);
    expect(kept[1]).toEqual({ id: 'b', file: { name: 'b.txt', size: 1, type: '' }, state: 'failed', error: UNFINISHED_UPLOAD_ERROR });
  });

  it('drops a 12,001-character quote and gives the draft a new request id', () => {
    const entry = draft({ quote: { text: 'q'.repeat(12_001), author: 'user' }, requestSignature: '{}' });
    const kept = parseDraftStore(storeText({ [WORKFLOW_KEY]: entry })).drafts[WORKFLOW_KEY]!;
    expect(kept.text).toBe('hello');
    expect(kept.quote).toBeUndefined();
    expect(kept.requestID).not.toBe(REQUEST_ID);
    expect(kept.requestSignature).toBeUndefined();
  });

  it('keeps a valid quote and request id, dropping unknown quote fields', () => {
    const entry = draft({ quote: { text: 'said', author: 'assistant', extra: true } });
    const kept = parseDraftStore(storeText({ [WORKFLOW_KEY]: entry })).drafts[WORKFLOW_KEY]!;
    expect(kept.quote).toEqual({ text: 'said', author: 'assistant' });
    expect(kept.requestID).toBe(REQUEST_ID);
  });

  it('keeps only valid references, models and levels', () => {
    const file = { kind: 'file', id: 'file:p1:src/a.ts', projectID: 'p1', projectName: 'P', path: 'src/a.ts' };
    const secret = { kind: 'file', id: 'file:p1:.env', projectID: 'p1', projectName: 'P', path: '.env' };
    const escape = { kind: 'file', id: 'file:p1:../x', projectID: 'p1', projectName: 'P', path: '../x' };
    const skill = {
      kind: 'skill', id: 'knowledge:skill:e1', entryID: 'e1', nodeID: 'n1', revision: 'abcdef012345',
      name: 'Lint', category: 'Tools', description: 'Runs lint',
    };
    const entry = draft({ references: [file, secret, escape, skill], model: 'x'.repeat(201), reasoningEffort: '-bad' });
    const kept = parseDraftStore(storeText({ [WORKFLOW_KEY]: entry })).drafts[WORKFLOW_KEY]!;
    expect(kept.references?.map((reference) => reference.id)).toEqual(['file:p1:src/a.ts', 'knowledge:skill:e1']);
    expect('model' in kept).toBe(false);
    expect('reasoningEffort' in kept).toBe(false);
  });

  it('reads the settings and normalises the send mode, dropping invalid settings whole', () => {
    const good = { projectID: 'p', model: 'm', criteria: 'c', approvalChoice: 'auto', sendMode: 'weird', reasoningEffort: 'high' };
    expect(parseDraftStore(storeText({}, { settings: good })).settings).toEqual({ ...good, sendMode: 'enter' });
    const longCriteria = { ...good, criteria: 'c'.repeat(4_001) };
    expect(parseDraftStore(storeText({}, { settings: longCriteria })).settings).toBeUndefined();
    expect(parseDraftStore(storeText({}, { savedAt: 1.5 })).savedAt).toBe(0);
  });
});

describe('seeding the composer choices', () => {
  it('falls back from the settings to the policy, the first project and the default model', () => {
    expect(seedComposerChoices(undefined, { policyProjectID: null, projectIDs: ['p1', 'p2'], defaultModel: 'd' })).toEqual({
      projectID: 'p1', model: 'd', reasoningEffort: null, approvalChoice: 'default', criteria: '', sendMode: 'enter',
    });
    const settings = { projectID: '', model: '', criteria: 'done', approvalChoice: 'full' as const, sendMode: 'ctrl-enter' as const };
    expect(seedComposerChoices(settings, { policyProjectID: 'pp', projectIDs: ['p1'], defaultModel: 'd' })).toMatchObject({
      projectID: 'pp', model: 'd', criteria: 'done', approvalChoice: 'full', sendMode: 'ctrl-enter',
    });
  });
});
