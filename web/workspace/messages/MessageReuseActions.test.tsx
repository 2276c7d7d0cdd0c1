import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { ApplyRequest } from '../drafts/draft-edits';
import { freshNewConversationDraft } from '../drafts/draft-model';
import { MessageReuseActions } from './MessageReuseActions';

function draw(draftText: string, text = 'Summarise the release notes', accept = true) {
  const applied: ApplyRequest[] = [];
  const onApply = vi.fn((request: ApplyRequest) => {
    applied.push(request);
    return accept;
  });
  render(<MessageReuseActions text={text} draft={{ ...freshNewConversationDraft(), text: draftText }} onApply={onApply} />);
  return applied;
}

describe('re-editing a message', () => {
  it('into an empty draft applies at once', () => {
    const applied = draw('  ');
    fireEvent.click(screen.getByRole('button', { name: '重新编辑' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(applied).toMatchObject([{ text: 'Summarise the release notes', mode: 'reuse', placement: 'append' }]);
  });

  it.each([
    ['追加到草稿', { placement: 'append' }],
    ['替换草稿正文', { placement: 'replace', replaceConfirmed: true }],
  ])('into a draft with text asks first; "%s" applies that choice', (choice, expected) => {
    const applied = draw('my own words');
    fireEvent.click(screen.getByRole('button', { name: '重新编辑' }));
    const dialog = screen.getByRole('dialog', { name: '重新编辑' });
    expect(applied).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: choice }));
    expect(applied).toMatchObject([{ mode: 'reuse', expectedDraft: { text: 'my own words' }, ...expected }]);
    expect(dialog.isConnected).toBe(false);
  });

  it('keeps the draft and says why when the composer refuses the change', () => {
    draw('', 'Summarise', false);
    fireEvent.click(screen.getByRole('button', { name: '重新编辑' }));
    expect(screen.getByRole('alert').textContent).toBe('草稿已变化，请关闭后重新选择消息。');
  });

  it('refuses a quote that would make the draft too long, without applying it', () => {
    const applied = draw('x'.repeat(11_990));
    fireEvent.click(screen.getByRole('button', { name: '引用这条消息' }));
    expect(applied).toEqual([]);
    expect(screen.getByRole('alert').textContent).toMatch(/超过 12000 字符限制；原草稿已保留。$/);
  });
});
