import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetTaskFileTransfers } from '../task-file-transfers';
import { TaskFileLinks } from './TaskFileLinks';

let state = 'remote';
const requests: string[] = [];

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
