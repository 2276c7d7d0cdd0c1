import { act, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { type ConversationDraft, freshNewConversationDraft } from '../drafts/draft-model';
import { QuoteReplacementDialog } from './QuoteReplacementDialog';
import { FILE_QUOTE_EVENT, type FileQuoteDetail, useComposerApply } from './use-composer-apply';

function setUp(initial: Partial<ConversationDraft> = {}, access: { canWrite?: boolean; locked?: boolean } = {}) {
  const store: Record<string, ConversationDraft> = { new: { ...freshNewConversationDraft(), ...initial } };
  const focusComposer = vi.fn();
  const setNotice = vi.fn();
  const closeProjectFiles = vi.fn();
  const hook = renderHook(() =>
    useComposerApply({
      draftStore: { readDraft: (key) => store[key]!, storeDraft: (key, draft) => void (store[key] = draft) },
      draftKey: 'new',
      selectedKey: null,
      canWrite: access.canWrite ?? true,
      busy: false,
      isLocked: () => access.locked ?? false,
      currentSelection: () => null,
      focusComposer,
      showChat: () => undefined,
      closeProjectFiles,
      setNotice,
    }),
  );
  const fileQuote = (text: unknown, onAccepted?: () => void) => {
    const detail: FileQuoteDetail = { text, ...(onAccepted ? { onAccepted } : {}) };
    act(() => void window.dispatchEvent(new CustomEvent(FILE_QUOTE_EVENT, { detail })));
    return detail;
  };
  return { hook, store, focusComposer, setNotice, closeProjectFiles, fileQuote };
}

describe('quoting from a file', () => {
  it('quotes into the shown draft and reports acceptance', () => {
    const { store, fileQuote, focusComposer } = setUp({ text: 'Look at this' });
    const detail = fileQuote('const answer = 42;');
    expect(detail.accepted).toBe(true);
    expect(store.new!.quote).toEqual({ text: 'const answer = 42;', author: 'user' });
    expect(store.new!.text).toBe('Look at this');
    expect(focusComposer).toHaveBeenCalled();
  });

  it.each([
    ['a blank text', '  ', {}],
    ['a text over 12,000 characters', 'x'.repeat(12_001), {}],
    ['no text at all', 42, {}],
    ['no write access', 'quote me', { canWrite: false }],
    ['a write in progress', 'quote me', { locked: true }],
  ])('ignores %s', (_name, text, access) => {
    const { store, fileQuote } = setUp({}, access);
    expect(fileQuote(text).accepted).toBeUndefined();
    expect(store.new!.quote).toBeUndefined();
  });

  it('asks before replacing a quote card; confirming replaces it and calls back, a changed draft keeps the dialog', () => {
    const { hook, store, fileQuote, closeProjectFiles } = setUp({ quote: { text: 'old', author: 'assistant' } });
    const onAccepted = vi.fn();
    expect(fileQuote('new passage', onAccepted).accepted).toBe(false);
    expect(hook.result.current.quoteReplacement).not.toBeNull();
    expect(closeProjectFiles).not.toHaveBeenCalled();
    act(() => hook.result.current.quoteReplacement!.confirm());
    expect(store.new!.quote).toEqual({ text: 'new passage', author: 'user' });
    expect(onAccepted).toHaveBeenCalledTimes(1);
    expect(closeProjectFiles).toHaveBeenCalledTimes(1);
    expect(hook.result.current.quoteReplacement).toBeNull();

    fileQuote('third passage');
    store.new = { ...store.new!, text: 'typed meanwhile', requestID: '00000000-0000-4000-8000-000000000999' };
    act(() => hook.result.current.quoteReplacement!.confirm());
    expect(hook.result.current.quoteReplacement?.failure).toBe('草稿已变化，请关闭后重新选择消息。');
    expect(store.new!.quote?.text).toBe('new passage');
  });
});

describe('quoting a diff', () => {
  it('shows the over-limit notice when the quote does not fit', () => {
    const { hook, setNotice, store } = setUp({ text: 'x'.repeat(11_000) });
    act(() => hook.result.current.quoteDiff('y'.repeat(2_000)));
    expect(setNotice).toHaveBeenCalledWith('内容超出当前上限，请缩短后再引用。');
    expect(store.new!.quote).toBeUndefined();
  });
});

describe('the replacement dialog', () => {
  it('offers cancel and a replace button that is disabled while busy', () => {
    function Host() {
      const [busy] = useState(true);
      return <QuoteReplacementDialog disabled={busy} failure="" cancel={() => undefined} confirm={() => undefined} />;
    }
    render(<Host />);
    expect(screen.getByRole('dialog', { name: '替换当前引用卡片？' }).textContent).toContain('新的引用会替换现有引用，已输入的正文保持不变。');
    expect(screen.getByRole('button', { name: '替换引用' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: '取消' })).toHaveProperty('disabled', false);
  });
});
