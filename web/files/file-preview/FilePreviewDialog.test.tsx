import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { FilePreviewDialog } from './FilePreviewDialog';

const requested: string[] = [];

vi.mock('../../shell/api', async (original) => ({
  ...(await original<typeof import('../../shell/api')>()),
  apiRequest: async (path: string) => {
    requested.push(path);
    if (path.includes('/document?')) {
      const offset = Number(new URLSearchParams(path.split('?')[1]).get('offset'));
      return { kind: 'text', text: `part at ${offset}`, editable: true, truncated: offset === 0, offset, ...(offset === 0 ? { nextOffset: 24_000 } : {}) };
    }
    if (path.endsWith('/text')) throw new Error('office_edit_unavailable');
    throw new Error(`unexpected ${path}`);
  },
}));

describe('FilePreviewDialog', () => {
  it('clears a failed action\'s error when another part loads', async () => {
    await act(async () => {
      render(<FilePreviewDialog file={{ name: 'notes.txt' }} path="/task-files/uploads/u1" close={vi.fn()} />);
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '编辑' })));
    expect(screen.getByRole('alert').textContent).not.toBe('');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '下一部分' })));
    expect(screen.getByText('part at 24000')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
