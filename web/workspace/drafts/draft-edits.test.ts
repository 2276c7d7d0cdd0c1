import { describe, expect, it } from 'vitest';

import { composeMessageText, parseMessageText } from './composed-text';
import {
  addReference,
  applyToDraft,
  draftLength,
  pruneDrafts,
  reasoningOption,
  resetDraftAfterSend,
  signDraft,
  overLongEdit,
  updateDraft,
} from './draft-edits';
import { type ContextReference, type ConversationDraft, freshNewConversationDraft } from './draft-model';

function draft(overrides: Partial<ConversationDraft> = {}): ConversationDraft {
  return { ...freshNewConversationDraft(), text: 'fix the build', ...overrides };
}

const fileRef: ContextReference = { kind: 'file', id: 'file:p:src/a.ts', projectID: 'p', projectName: 'P', path: 'src/a.ts' };
const memoryRef: ContextReference = {
  kind: 'memory', id: 'knowledge:memory:m1', entryID: 'm1', nodeID: 'n', revision: '0123456789abcdef',
  name: 'Style\nguide', category: 'Docs', description: 'House style',
};

describe('updateDraft and the request identity', () => {
  it.each<[string, Partial<ConversationDraft>, boolean]>([
    ['trailing white space', { text: 'fix the build  \n' }, true],
    ['leading white space', { text: '  fix the build' }, true],
    ['a changed word', { text: 'fix the tests' }, false],
    ['a quote', { quote: { text: 'q', author: 'user' } }, false],
    ['a reference', { references: [fileRef] }, false],
    ['a routing change', { routing: { kind: 'local' } }, false],
    ['an attachment', { files: [{ id: 'f', file: { name: 'a', size: 1, type: '' }, state: 'uploading' }] }, false],
    ['a model', { model: 'openai/gpt' }, false],
  ])('%s keeps the request id: %s', (_name, patch, kept) => {
    const before = { ...draft(), requestSignature: 'sig' };
    const after = updateDraft(before, patch);
    expect(after.requestID === before.requestID).toBe(kept);
    expect(after.requestSignature === 'sig').toBe(kept);
  });

  it('typing a character and deleting it again draws a new id each time', () => {
    const start = draft();
    const typed = updateDraft(start, { text: 'fix the buildx' });
    const back = updateDraft(typed, { text: 'fix the build' });
    expect(new Set([start.requestID, typed.requestID, back.requestID]).size).toBe(3);
  });

  it('a model change without a level clears the level', () => {
    const after = updateDraft(draft({ model: 'a', reasoningEffort: 'high' }), { model: 'b' });
    expect(after.reasoningEffort).toBeNull();
    expect(updateDraft(draft({ model: 'a' }), { model: 'b', reasoningEffort: 'low' }).reasoningEffort).toBe('low');
  });

  it('never stores more than the load accepts', () => {
    const before = draft({ text: 'a'.repeat(11_990) });
    // An over-long text is refused whole, never cut: the draft stays as it was and the caller
    // learns how long the edit would have made it.
    const patch = { text: `${before.text}${'/template '.repeat(5)}` };
    expect(updateDraft(before, patch)).toBe(before);
    expect(overLongEdit(patch)).toEqual({ length: 12_040, limit: 12_000 });
    expect(overLongEdit({ text: 'a'.repeat(12_000) })).toBeNull();
    expect(updateDraft(before, { text: 'a'.repeat(12_000) }).text).toHaveLength(12_000);
    const quoted = updateDraft(before, { quote: { text: 'q'.repeat(12_001), author: 'user' } });
    expect(quoted.quote).toBeUndefined();
    const references = Array.from({ length: 9 }, (_, i) => ({ ...fileRef, id: `file:p:f${i}`, path: `f${i}` }));
    expect(updateDraft(before, { references }).references).toHaveLength(8);
  });
});

describe('signDraft and reasoningOption', () => {
  it('signs unchanged content twice with the same id and signature', () => {
    const body = { text: 'fix the build', model: null };
    const first = signDraft(draft(), body);
    const second = signDraft(first.draft, body);
    expect(second.requestID).toBe(first.requestID);
    expect(second.signature).toBe(first.signature);
  });

  it('a different request from the same draft gets a new id', () => {
    const first = signDraft(draft(), { model: 'a' });
    const second = signDraft(first.draft, { model: 'b' });
    expect(second.requestID).not.toBe(first.requestID);
  });

  it('sorts keys at every level and keeps array order', () => {
    const a = signDraft(draft(), { b: 1, a: { d: [2, 1], c: 0 } });
    const b = signDraft(draft({ requestID: a.requestID }), { a: { c: 0, d: [2, 1] }, b: 1 });
    expect(b.signature).toBe(a.signature);
    expect(JSON.parse(a.signature).options).toEqual({ a: { c: 0, d: [2, 1] }, b: 1 });
  });

  it('keeps the reasoning key absent on a resend that first went without it', () => {
    const fresh = draft();
    expect(reasoningOption(fresh, null)).toEqual({ reasoningEffort: null });
    const signedWithout = signDraft(fresh, { text: 'x' }).draft;
    expect(reasoningOption(signedWithout, null)).toEqual({});
    expect(reasoningOption(signedWithout, 'high')).toEqual({ reasoningEffort: 'high' });
    const signedWith = signDraft(fresh, { reasoningEffort: null }).draft;
    expect(reasoningOption(signedWith, null)).toEqual({ reasoningEffort: null });
  });
});

describe('resetDraftAfterSend', () => {
  it('replaces the sent draft, keeping its model and level', () => {
    const sent = draft({ model: 'm', reasoningEffort: 'low', routing: { kind: 'local' } });
    const drafts = resetDraftAfterSend({ k: sent }, 'k', sent.requestID, 'local');
    expect(drafts.k).toMatchObject({ text: '', routing: { kind: 'local' }, model: 'm', reasoningEffort: 'low', files: [] });
    expect(drafts.k!.requestID).not.toBe(sent.requestID);
  });

  it('leaves a draft edited while the request ran', () => {
    const edited = draft();
    const drafts = { k: edited };
    expect(resetDraftAfterSend(drafts, 'k', 'another-id', 'workflow')).toBe(drafts);
  });
});

describe('composed text and its length', () => {
  it('writes the quote block, the reference block and the text', () => {
    const text = composeMessageText('body', { text: 'a\r\nb', author: 'assistant' }, [fileRef, memoryRef]);
    expect(text).toBe(
      '> [Tarnwey]\n> a\n> b\n\n[Tarnwey Context References]\n- @file src/a.ts\n' +
        '- #memory Style guide (category: Docs, id: m1, rev: 0123456789ab) — House style\n\nbody',
    );
    expect(parseMessageText(text)).toEqual({
      quote: { text: 'a\nb', author: 'assistant' },
      badges: [
        { kind: 'file', label: 'src/a.ts', detail: '工作区文件' },
        { kind: 'memory', label: 'Style guide', detail: 'House style' },
      ],
      text: 'body',
    });
  });

  it('shows a message whose quote text is blank unparsed', () => {
    const message = '> [User]\n>  \n\nrest';
    expect(parseMessageText(message)).toEqual({ quote: null, badges: [], text: message });
  });

  it.each<[string, Partial<ConversationDraft>, boolean, number]>([
    ['a new automatic draft of the older form', { routing: { kind: 'automatic' } }, false, 4_000],
    ['a new node draft of the older form', { routing: { kind: 'node', nodeID: 'n' } }, false, 4_000],
    ['a new workflow draft', {}, false, 12_000],
    ['a selected conversation', { routing: { kind: 'automatic' } }, true, 12_000],
  ])('limit of %s', (_name, overrides, selected, limit) => {
    expect(draftLength(draft(overrides), selected).limit).toBe(limit);
  });

  it('counts the quote and reference blocks', () => {
    const state = draftLength(draft({ text: 'abc', quote: { text: 'q', author: 'user' }, references: [fileRef] }), true);
    expect(state.length).toBe('> [User]\n> q\n\n[Tarnwey Context References]\n- @file src/a.ts\n\nabc'.length);
  });

  it.each([
    [3_599, false, false],
    [3_600, true, false],
    [4_000, true, false],
    [4_001, true, true],
  ])('%i characters against 4,000: near %s, over %s', (length, near, over) => {
    const state = draftLength(draft({ text: 'x'.repeat(length), routing: { kind: 'automatic' } }), false);
    expect([state.nearLimit, state.overLimit, state.remaining]).toEqual([near, over, 4_000 - length]);
  });
});

describe('applyToDraft', () => {
  const expected = (d: ConversationDraft) => ({ text: d.text, requestID: d.requestID });

  it('refuses a draft that changed since the caller looked', () => {
    const d = draft();
    const result = applyToDraft(d, { text: 'x', mode: 'reuse', placement: 'append', expectedDraft: { text: 'other', requestID: d.requestID } }, true);
    expect(result).toEqual({ ok: false, reason: 'draft-changed' });
  });

  it('asks before replacing text and appends with one empty line', () => {
    const d = draft();
    const replace = { text: 'new', mode: 'reuse' as const, placement: 'replace' as const, expectedDraft: expected(d) };
    expect(applyToDraft(d, replace, true)).toEqual({ ok: false, reason: 'confirmation-required' });
    const confirmed = applyToDraft(d, { ...replace, replaceConfirmed: true }, true);
    expect(confirmed.ok && confirmed.draft.text).toBe('new');
    const appended = applyToDraft(d, { ...replace, placement: 'append' }, true);
    expect(appended.ok && appended.draft.text).toBe('fix the build\n\nnew');
    expect(appended.ok && appended.draft.requestID).not.toBe(d.requestID);
  });

  it('drops the inner quote block of a quoted user message', () => {
    const d = draft();
    const result = applyToDraft(
      d,
      { text: '> [Tarnwey]\n> earlier\n\nmine', mode: 'quote', placement: 'append', quoteAuthor: 'user', expectedDraft: expected(d) },
      true,
    );
    expect(result.ok && result.draft.quote).toEqual({ text: 'mine', author: 'user' });
  });

  it('refuses a quote that passes the limit', () => {
    const d = draft();
    const result = applyToDraft(d, { text: 'q'.repeat(12_001), mode: 'quote', placement: 'append', expectedDraft: expected(d) }, true);
    expect(result).toMatchObject({ ok: false, reason: 'too-long', limit: 12_000 });
    expect(applyToDraft(d, { text: '  ', mode: 'quote', placement: 'append', expectedDraft: expected(d) }, true)).toEqual({
      ok: false, reason: 'empty-message',
    });
  });
});

describe('references and pruning', () => {
  it('refuses a duplicate and a ninth reference', () => {
    const d = draft({ references: [fileRef] });
    expect(addReference(d, fileRef)).toEqual({ ok: false, notice: '该引用已在输入框中。' });
    const full = draft({ references: Array.from({ length: 8 }, (_, i) => ({ ...fileRef, id: `file:p:f${i}` })) });
    expect(addReference(full, memoryRef)).toEqual({ ok: false, notice: '最多同时关联 8 项上下文引用。' });
    const added = addReference(d, memoryRef);
    expect(added.ok && added.draft.references?.map((r) => r.id)).toEqual([fileRef.id, memoryRef.id]);
  });

  it('removes drafts of gone conversations and returns the same object when none is gone', () => {
    const drafts = { new: draft(), 'local:a': draft(), 'workflow:b': draft() };
    expect(pruneDrafts(drafts, new Set(['local:a', 'workflow:b']))).toBe(drafts);
    expect(Object.keys(pruneDrafts(drafts, new Set(['local:a'])))).toEqual(['new', 'local:a']);
  });
});
