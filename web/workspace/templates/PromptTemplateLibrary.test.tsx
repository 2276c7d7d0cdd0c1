import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { freshNewConversationDraft } from '../drafts/draft-model';
import { completionCache } from '../mentions/completion-cache';
import { PromptTemplateLibrary } from './PromptTemplateLibrary';
import { isValidTemplate, templateErrorText } from './template-rules';

const api = vi.hoisted(() => ({ apiRequest: vi.fn() }));
vi.mock('../../shell/api', () => api);

const saved = { id: '11111111-2222-4333-8444-555555555555', revision: 'a'.repeat(64), title: '周报', text: '整理本周进展' };

function open() {
  const close = vi.fn();
  render(<PromptTemplateLibrary scopeKey="scope" draft={freshNewConversationDraft()} existingConversation={false} onApply={() => true} close={close} />);
  return { close };
}

beforeEach(() => {
  HTMLDialogElement.prototype.showModal ??= function showModal(this: HTMLDialogElement) {
    this.open = true;
  };
  HTMLDialogElement.prototype.close ??= function close(this: HTMLDialogElement) {
    this.open = false;
  };
});
afterEach(() => api.apiRequest.mockReset());

describe('template rules', () => {
  it.each([
    ['a valid template', { title: ' 周报 ', text: '正文' }, true],
    ['an 81-character title', { title: 'x'.repeat(81), text: '正文' }, false],
    ['a title with a line break', { title: 'a\nb', text: '正文' }, false],
    ['a text of only spaces', { title: 'a', text: '   ' }, false],
    ['a text with NUL', { title: 'a', text: 'a\u0000' }, false],
    ['an extra key', { title: 'a', text: 'b', id: 'x' }, false],
  ])('%s', (_name, value, valid) => {
    expect(isValidTemplate(value)).toBe(valid);
  });

  it('reads the service code from the message and falls back otherwise', () => {
    expect(templateErrorText(new Error('prompt_template_limit'))).toMatch(/最多保存 100 个/);
    expect(templateErrorText(new Error('请求失败'))).toMatch(/模板操作未完成/);
  });
});

describe('the template library', () => {
  it('says it is busy while the templates are read, then lists them', async () => {
    let answer!: (value: unknown) => void;
    api.apiRequest.mockReturnValueOnce(new Promise((done) => (answer = done)));
    open();
    expect(screen.getByText('正在读取模板…').getAttribute('aria-busy')).toBe('true');
    answer({ templates: [] });
    await waitFor(() => expect(screen.getByText(/还没有保存模板/)).toBeTruthy());
    expect(document.querySelector('[aria-busy="true"]')).toBeNull();
  });

  it('keeps "保存" disabled for an 81-character title', async () => {
    api.apiRequest.mockResolvedValueOnce({ templates: [] });
    open();
    await waitFor(() => expect(screen.getByText(/还没有保存模板/)).toBeTruthy());
    fireEvent.click(screen.getByRole('button', { name: '新建模板' }));
    const editor = screen.getByRole('dialog', { name: '新建模板' });
    fireEvent.change(within(editor).getByLabelText('模板正文'), { target: { value: '正文' } });
    const title = within(editor).getByLabelText('模板名称');
    const save = within(editor).getByRole('button', { name: '保存' }) as HTMLButtonElement;
    fireEvent.change(title, { target: { value: 'x'.repeat(81) } });
    expect(save.disabled).toBe(true);
    fireEvent.change(title, { target: { value: 'x'.repeat(80) } });
    expect(save.disabled).toBe(false);
  });

  it('asks before discarding a changed editor, not an unchanged one', async () => {
    api.apiRequest.mockResolvedValueOnce({ templates: [saved] });
    open();
    await waitFor(() => expect(screen.getByText('周报')).toBeTruthy());
    fireEvent.click(screen.getByRole('button', { name: '编辑模板：周报' }));
    let editor = screen.getByRole('dialog', { name: '编辑模板' });
    fireEvent.click(within(editor).getByRole('button', { name: '取消' }));
    expect(screen.queryByRole('dialog', { name: '编辑模板' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: '编辑模板：周报' }));
    editor = screen.getByRole('dialog', { name: '编辑模板' });
    fireEvent.change(within(editor).getByLabelText('模板正文'), { target: { value: '改过的正文' } });
    fireEvent.click(within(editor).getByRole('button', { name: '取消' }));
    expect(screen.getByRole('dialog', { name: '编辑模板' })).toBeTruthy();
    expect(screen.getByRole('dialog', { name: '放弃未保存的修改？' })).toBeTruthy();
  });

  it('shows the latest copy after a conflict and keeps the user text', async () => {
    completionCache.setTemplates('scope', [saved]);
    const latest = { ...saved, revision: 'b'.repeat(64), text: '另一个窗口的正文' };
    api.apiRequest.mockImplementation(async (path: string, body?: unknown) => {
      if (path === '/prompt-templates' && body === undefined) return { templates: [saved] };
      if (body !== undefined) throw new Error('prompt_template_conflict');
      return latest;
    });
    open();
    await waitFor(() => expect(screen.getByText('周报')).toBeTruthy());
    fireEvent.click(screen.getByRole('button', { name: '编辑模板：周报' }));
    const editor = screen.getByRole('dialog', { name: '编辑模板' });
    fireEvent.change(within(editor).getByLabelText('模板正文'), { target: { value: '我的正文' } });
    fireEvent.click(within(editor).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(within(editor).getByText('另一个窗口的正文')).toBeTruthy());
    expect(within(editor).getByRole('alert').textContent).toMatch(/已在其他窗口修改/);
    expect((within(editor).getByLabelText('模板正文') as HTMLTextAreaElement).value).toBe('我的正文');
    // A failed save leaves the slash menu's copy alone.
    expect(completionCache.templates('scope')).toEqual([saved]);
  });

  it.each([
    ['a save', () => {
      fireEvent.click(screen.getByRole('button', { name: '编辑模板：周报' }));
      const editor = screen.getByRole('dialog', { name: '编辑模板' });
      fireEvent.change(within(editor).getByLabelText('模板正文'), { target: { value: '新的正文' } });
      fireEvent.click(within(editor).getByRole('button', { name: '保存' }));
    }],
    ['a deletion', () => {
      fireEvent.click(screen.getByRole('button', { name: '删除模板：周报' }));
      fireEvent.click(screen.getByRole('button', { name: '确认删除模板' }));
    }],
  ])('after %s, the slash menu loads the templates again', async (_name, act) => {
    completionCache.setTemplates('scope', [saved]);
    api.apiRequest.mockImplementation(async (path: string, body?: unknown) => {
      if (path === '/prompt-templates' && body === undefined) return { templates: [saved] };
      return { ...saved, revision: 'c'.repeat(64), text: '新的正文' };
    });
    open();
    await waitFor(() => expect(screen.getByText('周报')).toBeTruthy());
    act();
    await waitFor(() => expect(completionCache.templates('scope')).toBeUndefined());
  });
});
