import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { Composer, type ComposerCompletion } from '../composer/Composer';
import { updateDraft } from '../drafts/draft-edits';
import { type ConversationDraft, freshNewConversationDraft } from '../drafts/draft-model';
import { completionCache } from './completion-cache';
import { BUILTIN_TEXTS } from './slash-commands';

function Harness({ initial, completion }: { initial: string; completion: ComposerCompletion }) {
  const [draft, setDraft] = useState<ConversationDraft>({ ...freshNewConversationDraft(), routing: { kind: 'local' }, text: initial });
  return (
    <Composer
      draft={draft}
      subject={undefined}
      selected
      canWrite
      rejected={false}
      busy={false}
      stopControl={null}
      stopPhase={null}
      sendMode="enter"
      saveFailed={false}
      textareaRef={createRef<HTMLTextAreaElement>()}
      onEdit={(patch) => setDraft((current) => updateDraft(current, patch))}
      onSubmit={() => undefined}
      onStop={() => undefined}
      onRemoveReference={() => undefined}
      completion={completion}
    />
  );
}

function setup(initial = '') {
  const notices: string[] = [];
  const completion: ComposerCompletion = {
    scopeKey: 'menus-test',
    owner: false,
    peers: [],
    localNodeID: undefined,
    project: null,
    workbenchAvailable: false,
    addReference: () => false,
    runSlashAction: vi.fn(),
    setNotice: (text) => void notices.push(text),
  };
  render(<Harness initial={initial} completion={completion} />);
  const box = screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement;
  const type = (text: string, cursor = text.length) => {
    fireEvent.change(box, { target: { value: text, selectionStart: cursor, selectionEnd: cursor } });
    box.setSelectionRange(cursor, cursor);
    fireEvent.select(box);
  };
  return { box, type, notices, completion };
}

describe('the slash menu in the composer', () => {
  beforeEach(() => {
    completionCache.setTemplates('menus-test', []);
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
      callback(0);
      return 0;
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it('inserts "/review" and closes', () => {
    const { box, type } = setup();
    type('/re');
    const menu = screen.getByRole('dialog', { name: '快捷指令' });
    expect(menu.querySelectorAll('[role="option"]')[0]!.textContent).toContain('/review');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(box.value).toBe(BUILTIN_TEXTS.review);
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
  });

  it('stays closed after Escape until the text changes', () => {
    const { box, type } = setup();
    type('/d');
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
    fireEvent.select(box);
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
    type('/do');
    expect(screen.getByRole('dialog', { name: '快捷指令' })).toBeTruthy();
  });

  it('leaves an over-long draft unchanged and says why', async () => {
    const long = `${'x'.repeat(11_950)} /plan`;
    const { box, type, notices } = setup(long);
    type(long);
    fireEvent.keyDown(box, { key: 'Enter' });
    await waitFor(() => expect(notices).toHaveLength(1));
    expect(box.value).toBe(long);
    expect(notices[0]).toMatch(/超过 12000 字符限制；原草稿已保留/);
  });

  it('does not send with Enter while the menu is open', () => {
    const { box, type } = setup();
    type('/zzz');
    const form = box.form!;
    const submit = vi.fn((event: Event) => event.preventDefault());
    form.addEventListener('submit', submit);
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(submit).not.toHaveBeenCalled();
  });
});
