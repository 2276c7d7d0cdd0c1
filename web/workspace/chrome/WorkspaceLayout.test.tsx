import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { WorkspaceLayout } from './WorkspaceLayout';

describe('WorkspaceLayout', () => {
  let saves: unknown[];
  let failSaves: boolean;
  beforeEach(() => {
    saves = [];
    failSaves = false;
    vi.stubGlobal('fetch', vi.fn(async (_url: string, init?: RequestInit) => {
      if (init?.method !== 'POST') return new Response(JSON.stringify({ history: 300, network: null }), { status: 200 });
      saves.push(JSON.parse(String(init.body)));
      return failSaves ? new Response(JSON.stringify({ error: 'down' }), { status: 503 }) : new Response('{}', { status: 200 });
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  const renderLayout = async () => {
    await act(async () => {
      render(
        <WorkspaceLayout hasNetwork sidebarOpen={false}>
          <div />
        </WorkspaceLayout>,
      );
    });
    // The stored widths arrive.
    await vi.waitFor(() => expect(handle('history').getAttribute('aria-valuenow')).toBe('300'));
  };
  const handle = (side: 'history' | 'network') =>
    screen.getByRole('separator', { name: side === 'history' ? '调整历史会话栏宽度' : '调整配对机器栏宽度' });
  const drag = (side: 'history' | 'network', from: number, to: number) => {
    fireEvent.pointerDown(handle(side), { button: 0, pointerId: 1, clientX: from });
    fireEvent.pointerMove(handle(side), { pointerId: 1, clientX: to });
    fireEvent.pointerUp(handle(side), { pointerId: 1, clientX: to });
  };

  it('saves a drag, but nothing for a drag that ends where it started', async () => {
    await renderLayout();
    await act(async () => drag('history', 300, 300));
    expect(saves).toEqual([]);
    expect(document.querySelector('.conversation-shell')!.className).not.toContain('is-resizing');
    await act(async () => drag('history', 300, 340));
    expect(saves).toEqual([{ history: 340, network: 244 }]);
    // The rail is on the right: dragging its handle left widens it.
    await act(async () => drag('network', 700, 690));
    expect(saves.at(-1)).toEqual({ history: 340, network: 254 });
  });

  it('double click and Enter restore the default; keys step by 10, or 40 with Shift, towards each side', async () => {
    await renderLayout();
    await act(async () => fireEvent.keyDown(handle('history'), { key: 'ArrowRight' }));
    await act(async () => fireEvent.keyDown(handle('network'), { key: 'ArrowRight', shiftKey: true }));
    await act(async () => fireEvent.keyDown(handle('history'), { key: 'Home' }));
    await act(async () => fireEvent.doubleClick(handle('network')));
    await act(async () => fireEvent.keyDown(handle('history'), { key: 'Enter' }));
    expect(saves).toEqual([
      { history: 310, network: 244 },
      { history: 310, network: 205 },
      { history: 200, network: 205 },
      { history: 200, network: null },
      { history: null, network: null },
    ]);
    expect(handle('history').getAttribute('aria-valuetext')).toBe('218 像素');
  });

  it('shows "侧栏宽度暂未保存" after a failed save until "重试" succeeds', async () => {
    await renderLayout();
    failSaves = true;
    await act(async () => fireEvent.keyDown(handle('history'), { key: 'ArrowRight' }));
    await vi.waitFor(() => expect(screen.getByText('侧栏宽度暂未保存')).toBeTruthy());
    // The new width stays on screen.
    expect(handle('history').getAttribute('aria-valuenow')).toBe('310');
    failSaves = false;
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '重试' })));
    await vi.waitFor(() => expect(screen.queryByText('侧栏宽度暂未保存')).toBeNull());
    expect(saves).toEqual([{ history: 310, network: 244 }, { history: 310, network: 244 }]);
  });
});
