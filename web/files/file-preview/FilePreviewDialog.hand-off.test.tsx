import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTests, setBridgeForTests } from '../../shell/bridge';
import { fakeBridge } from '../../shell/test-support/fake-bridge';
import { FilePreviewDialog } from './FilePreviewDialog';
import { HAND_OFF_LIMIT_MS } from './preview-actions';

const PATH = '/task-files/uploads/u1';
const never = () => new Promise<never>(() => undefined);

// The service: the document part answers; the location answers, or hangs until its request is
// given up.
function serve(location: 'answers' | 'hangs') {
  vi.stubGlobal('fetch', (url: string, init: RequestInit = {}) => {
    if (url.includes('/document')) {
      return Promise.resolve(new Response(JSON.stringify({ kind: 'text', text: 'notes', editable: false, warnings: [] })));
    }
    if (url.endsWith('/location') && location === 'answers') return Promise.resolve(new Response(JSON.stringify({ path: '/home/ann/notes.txt' })));
    if (url.endsWith('/location')) {
      return new Promise((_, reject) => init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))));
    }
    return Promise.reject(new Error(`unexpected ${url}`));
  });
}

const settle = (ms = 0) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  resetBridgeForTests();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('FilePreviewDialog while a hand-off to the desktop hangs', () => {
  it.each([
    ['the location request', 'hangs', 'folder', {}],
    ['revealing the file', 'answers', 'folder', { reveal_task_file: never }],
    ['opening it with the default application', 'answers', 'default', { open_task_file: never }],
    ['opening it with another application', 'answers', 'choose', { open_task_file_with: never }],
  ] as const)('gives up on %s after the limit, and the dialog can close again', async (_case, location, how, handlers) => {
    serve(location);
    setBridgeForTests(fakeBridge({ file_applications: () => [], ...handlers }).bridge);
    const close = vi.fn();
    render(<FilePreviewDialog file={{ name: 'notes.txt' }} path={PATH} close={close} />);
    await settle();
    if (how === 'folder') fireEvent.click(screen.getByRole('button', { name: '在文件夹中打开' }));
    else fireEvent.change(screen.getByRole('combobox', { name: '打开方式' }), { target: { value: how } });
    await settle();

    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(close).not.toHaveBeenCalled();

    await settle(HAND_OFF_LIMIT_MS - 1);
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(close).not.toHaveBeenCalled();

    await settle(1);
    expect(screen.getByText('请求超时，结果尚未确认。请重试确认同一次请求。')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(close).toHaveBeenCalledTimes(1);
  });
});

describe('FilePreviewDialog saving a copy elsewhere', () => {
  it('waits for an export as long as it takes: a large copy may outlast the hand-off limit', async () => {
    let finishExport: (reply: Response) => void = () => undefined;
    vi.stubGlobal('fetch', (url: string) => {
      if (url.includes('/document')) {
        return Promise.resolve(new Response(JSON.stringify({ kind: 'text', text: 'notes', editable: false, warnings: [] })));
      }
      if (url.endsWith('/export')) return new Promise<Response>((resolve) => (finishExport = resolve));
      return Promise.reject(new Error(`unexpected ${url}`));
    });
    setBridgeForTests(fakeBridge({ file_applications: () => [], choose_task_file_destination: () => '/home/ann/copy.txt' }).bridge);
    render(<FilePreviewDialog file={{ name: 'notes.txt' }} path={PATH} close={vi.fn()} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '另存为' }));
    await settle(HAND_OFF_LIMIT_MS * 4);
    expect(screen.queryByText('请求超时，结果尚未确认。请重试确认同一次请求。')).toBeNull();
    finishExport(new Response(JSON.stringify({ path: '/home/ann/copy.txt' })));
    await settle();
    expect(screen.getByText('文件已保存')).toBeTruthy();
  });
});

