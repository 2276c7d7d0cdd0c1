import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { PendingMessageEditor } from './PendingMessageEditor';
import { composeQueuedText, splitQueuedText } from './pending-message-rules';

const api = vi.hoisted(() => ({ apiRequest: vi.fn() }));
vi.mock('../../shell/api', () => api);

const message = { requestID: '11111111-2222-4333-8444-555555555555', state: 'queued', text: '补充：列出风险', inputFiles: [] };

beforeEach(() => {
  HTMLDialogElement.prototype.showModal ??= function showModal(this: HTMLDialogElement) {
    this.open = true;
  };
  HTMLDialogElement.prototype.close ??= function close(this: HTMLDialogElement) {
    this.open = false;
  };
});
afterEach(() => api.apiRequest.mockReset());

describe('the pending-message editor', () => {
  it('keeps "保存修改" disabled until the text changes', () => {
    render(<PendingMessageEditor workflowID="w1" message={message} close={() => undefined} />);
    const save = screen.getByRole('button', { name: '保存修改' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('消息正文'), { target: { value: '补充：列出风险和对策' } });
    expect(save.disabled).toBe(false);
    fireEvent.change(screen.getByLabelText('消息正文'), { target: { value: '   ' } });
    expect(save.disabled).toBe(true);
  });

  it.each([
    ['workflow_message_not_queued', /已开始执行或已取消/],
    ['workflow_message_edit_conflict', /已在其他窗口修改/],
    ['workflow_message_edit_invalid', /正文需为 1–12000 个字符/],
    ['请求失败', /保存结果尚未确认/],
  ])('shows the text for %s and keeps the edit', async (code, text) => {
    api.apiRequest.mockRejectedValueOnce(new Error(code));
    const close = vi.fn();
    render(<PendingMessageEditor workflowID="w1" message={message} close={close} />);
    fireEvent.change(screen.getByLabelText('消息正文'), { target: { value: '新正文' } });
    fireEvent.click(screen.getByRole('button', { name: '保存修改' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toMatch(text));
    expect((screen.getByLabelText('消息正文') as HTMLTextAreaElement).value).toBe('新正文');
    expect(close).not.toHaveBeenCalled();
  });

  it('sends exactly the request id, the text it opened with and the new text', async () => {
    api.apiRequest.mockResolvedValueOnce({});
    const close = vi.fn();
    render(<PendingMessageEditor workflowID="w 1" message={message} close={close} />);
    fireEvent.change(screen.getByLabelText('消息正文'), { target: { value: '新正文' } });
    fireEvent.click(screen.getByRole('button', { name: '保存修改' }));
    await waitFor(() => expect(close).toHaveBeenCalled());
    expect(api.apiRequest.mock.calls[0]!.slice(0, 2)).toEqual([
      '/workflows/w%201/messages/edit',
      { requestID: message.requestID, expectedText: message.text, text: '新正文' },
    ]);
  });

  it('edits the body of a quoted message and keeps its quote', () => {
    const quoted = composeQueuedText('正文', { text: '第一行\n第二行', author: 'assistant' });
    expect(splitQueuedText(quoted)).toEqual({ body: '正文', quote: { text: '第一行\n第二行', author: 'assistant' } });
    expect(splitQueuedText('没有引用')).toEqual({ body: '没有引用', quote: null });
  });
});
