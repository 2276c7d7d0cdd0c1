import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetTaskFileTransfers } from '../task-file-transfers';
import { TaskFileLinks } from './TaskFileLinks';

let state = 'remote';
const requests: string[] = [];
// What a route with a publishing list lists, and how its publish request ends.
let listed: Record<string, unknown>[] = [];
let publishing: { reject: (failure: Error) => void } | null = null;

vi.mock('../../shell/api', async (original) => ({
  ...(await original<typeof import('../../shell/api')>()),
  apiRequest: async (path: string, body: unknown) => {
    requests.push(body === undefined ? `GET ${path}` : `POST ${path}`);
    if (path === '/task-files/remote/t%2F1') {
      const file = { id: 'r1', name: 'result.txt', bytes: 4, state, sourceNodeID: 'peer', receivedBytes: state === 'complete' ? 4 : 0 };
      // Each read after the retrieval moves the file on, as the service reports its arrival.
      if (state === 'receiving') state = 'complete';
      return { inputs: [], results: [file], canSave: true, canPublish: false, canRetry: true };
    }
    if (path === '/task-files/remote/t%2F1/fetch') {
      state = 'receiving';
      return {};
    }
    if (path.startsWith('/task-files/remote/t%2F1/r1/document')) return { kind: 'text', text: 'done', editable: false, warnings: [] };
    if (path === '/task-files/uploads') return { state: 'complete', receivedBytes: (body as { bytes: number }).bytes };
    if (/^\/task-files\/local\/task-[ab]$/.test(path)) return { inputs: [], results: listed, canSave: true, canPublish: true, canRetry: false };
    if (/^\/task-files\/local\/task-[ab]\/results$/.test(path)) return new Promise((_resolve, reject) => (publishing = { reject }));
    throw new Error(`unexpected ${path}`);
  },
}));

describe('a lazy list of a step\'s results', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    state = 'remote';
    requests.length = 0;
  });
  afterEach(() => {
    resetTaskFileTransfers();
    vi.useRealTimers();
  });

  it('loads nothing until a file is asked for, retrieves it from the other device and previews it once complete', async () => {
    render(<TaskFileLinks scope="remote" taskID="t/1" resultsOnly lazy manifest={[{ id: 'r1', name: 'result.txt' }]} nodeName={(id) => `Node ${id}`} />);
    expect(requests).toEqual([]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '查看文件 result.txt' })));
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(requests).toContain('POST /task-files/remote/t%2F1/fetch');
    await act(async () => vi.advanceTimersByTimeAsync(5_000));
    expect(screen.getByRole('dialog', { name: 'result.txt' })).toBeTruthy();
    expect(screen.getByText('Node peer')).toBeTruthy();
  });
});

describe('the files of one route', () => {
  beforeEach(() => {
    requests.length = 0;
    listed = [];
    publishing = null;
  });
  afterEach(() => resetTaskFileTransfers());

  async function pickOnTaskA() {
    const view = render(<TaskFileLinks scope="local" taskID="task-a" />);
    await screen.findByText('添加交付文件');
    const input = view.container.querySelector('input[type="file"]') as HTMLInputElement;
    await act(async () => fireEvent.change(input, { target: { files: [new File(['draft'], 'report.txt')] } }));
    await waitFor(() => expect((screen.getByRole('button', { name: '发布所选成果' }) as HTMLButtonElement).disabled).toBe(false));
    return view;
  }

  it('shows another route without the files picked on the last one', async () => {
    const view = await pickOnTaskA();
    view.rerender(<TaskFileLinks scope="local" taskID="task-b" />);
    await screen.findByText('添加交付文件');
    const publish = screen.queryByRole('button', { name: '发布所选成果' });
    if (publish) await act(async () => fireEvent.click(publish));
    expect(requests).not.toContain('POST /task-files/local/task-b/results');
    expect(screen.queryByText('report.txt')).toBeNull();
  });

  it('keeps the end of a publish still running for the last route out of the next', async () => {
    const view = await pickOnTaskA();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '发布所选成果' })));
    expect(requests).toContain('POST /task-files/local/task-a/results');
    view.rerender(<TaskFileLinks scope="local" taskID="task-b" />);
    await screen.findByText('添加交付文件');
    await act(async () => publishing?.reject(new Error('publish refused')));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('button', { name: '发布所选成果' })).toBeNull();
  });

  it('shows a file as saved only once it has been saved, whatever its id', async () => {
    listed = [{ id: 'constructor', name: 'result.txt', bytes: 4, state: 'complete' }];
    render(<TaskFileLinks scope="local" taskID="task-a" resultsOnly />);
    await screen.findByText('result.txt');
    expect(screen.queryByText('文件已保存')).toBeNull();
  });
});
