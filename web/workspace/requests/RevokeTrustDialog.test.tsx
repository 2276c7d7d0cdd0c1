import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { usePerform } from './use-perform';
import { createNetworkActions } from './network-actions';
import { useRevokeTrustDialog } from './RevokeTrustDialog';
import { apiError, fakeApi } from '../records/test-support/test-fixtures';

const NODE = 'PeerNode00000000000000000000000B';

// The devices page asks to remove a device; the workspace's busy gate carries the request.
function setUp(answer: unknown | (() => unknown) = {}, earlierError = '') {
  const { api, calls } = fakeApi({ [`/network/trusted/${NODE}/revoke`]: answer });
  function Harness() {
    const mounted = useRef(true);
    const gate = usePerform(async () => undefined, mounted);
    const [seeded, setSeeded] = useState(false);
    if (earlierError && !seeded) {
      setSeeded(true);
      gate.setError(earlierError);
    }
    const { onRevokeTrust, dialog } = useRevokeTrustDialog({
      api, perform: gate.perform, busy: gate.busy, error: gate.error, nodeName: (id) => (id === NODE ? '构建服务器' : id),
      clearError: () => gate.setError(''),
    });
    const actions = createNetworkActions(api, gate.perform, async () => false, (text) => text, onRevokeTrust);
    return (
      <>
        <button type="button" onClick={() => actions.onRevokeTrust(NODE)}>remove</button>
        {dialog}
      </>
    );
  }
  render(<Harness />);
  fireEvent.click(screen.getByRole('button', { name: 'remove' }));
  return { calls, dialog: () => screen.queryByRole('dialog', { name: '删除配对机器' }) };
}

afterEach(cleanup);

describe('removing a paired device', () => {
  it('asks first, naming the device and what will stop, and sends nothing yet', () => {
    const { calls, dialog } = setUp();
    expect(dialog()!.textContent).toContain('构建服务器');
    expect(dialog()!.textContent).toContain('将取消与这台机器的配对。由它发来且仍在本机执行的任务将停止。');
    fireEvent.click(within(dialog()!).getByRole('button', { name: '取消' }));
    expect(dialog()).toBeNull();
    expect(calls).toEqual([]);
  });

  it('confirming revokes the device and closes', async () => {
    const { calls, dialog } = setUp();
    await act(async () => fireEvent.click(within(dialog()!).getByRole('button', { name: '确认删除' })));
    expect(calls).toEqual([{ path: `/network/trusted/${NODE}/revoke`, body: { confirmed: true }, options: { timeoutMilliseconds: 15_000 } }]);
    expect(dialog()).toBeNull();
  });

  it('opens without the error of an earlier write', () => {
    const { dialog } = setUp({}, 'an earlier failure');
    expect(within(dialog()!).queryByRole('alert')).toBeNull();
  });

  it('a failed revoke stays open with the reason', async () => {
    const { dialog } = setUp(apiError(503));
    await act(async () => fireEvent.click(within(dialog()!).getByRole('button', { name: '确认删除' })));
    expect(within(dialog()!).getByRole('alert').textContent).toBe('status 503');
  });

  it('while the revoke runs, its buttons are disabled and the dialog cannot be closed', async () => {
    let finish!: () => void;
    const { calls, dialog } = setUp(() => new Promise<void>((resolve) => { finish = resolve; }));
    await act(async () => fireEvent.click(within(dialog()!).getByRole('button', { name: '确认删除' })));
    for (const name of ['取消', '确认删除']) expect(within(dialog()!).getByRole('button', { name })).toHaveProperty('disabled', true);
    fireEvent.click(within(dialog()!).getByRole('button', { name: '关闭' }));
    fireEvent.click(within(dialog()!).getByRole('button', { name: '确认删除' }));
    expect(dialog()).not.toBeNull();
    await act(async () => finish());
    expect(dialog()).toBeNull();
    expect(calls).toHaveLength(1);
  });
});
