import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { createNetworkActions } from './network-actions';
import { useQueueConfirmation } from './QueueConfirmationDialog';
import { apiError, fakeApi } from './test-fixtures';

const confirmation = { nodeID: 'PeerNode00000000000000000000000B', name: '构建服务器', count: 12, threshold: 10 };

// The devices page's submission of a remote task, with the dialog the workspace hosts.
function setUp() {
  let attempt = 0;
  const { api, calls } = fakeApi({
    '/network/tasks': () => (++attempt === 1 ? apiError(409, { queueConfirmation: confirmation }) : {}),
  });
  let submission: Promise<boolean> | undefined;
  function Harness() {
    const { confirmQueue, dialog } = useQueueConfirmation();
    const actions = createNetworkActions(api, async (action) => (await action(), true), confirmQueue, (text) => text, () => undefined);
    return (
      <>
        <button type="button" onClick={() => (submission = actions.onCreateRemoteTask({ title: 'Nightly build' }))}>
          submit
        </button>
        {dialog}
      </>
    );
  }
  const view = render(<Harness />);
  return { calls, view, submit: async () => {
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'submit' })));
    return () => submission!;
  } };
}

const bodies = (calls: { body: unknown }[]) => calls.map((call) => call.body as Record<string, unknown>);

afterEach(cleanup);

describe('the queue confirmation of a crowded device', () => {
  it('asks with the device, the count and the title, and on consent sends the same request id again', async () => {
    const { calls, submit } = setUp();
    const submission = await submit();
    const dialog = screen.getByRole('dialog', { name: '队列任务较多' });
    expect(dialog.textContent).toContain('该 Node「构建服务器」已有 12 个任务堆积，是否继续提交任务？');
    expect(dialog.textContent).toContain('Nightly build');
    expect(calls).toHaveLength(1);

    await act(async () => fireEvent.click(screen.getByRole('button', { name: '继续提交' })));
    expect(await submission()).toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
    const [first, second] = bodies(calls);
    expect(second).toEqual({ ...first, queueConfirmedFor: confirmation.nodeID });
    expect(first!.requestID).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each([
    ['cancelling', () => fireEvent.click(screen.getByRole('button', { name: '取消' }))],
    ['leaving the workspace', (view: ReturnType<typeof render>) => view.unmount()],
  ])('%s sends nothing more', async (_, close) => {
    const { calls, view, submit } = setUp();
    const submission = await submit();
    await act(async () => close(view));
    await submission();
    expect(calls).toHaveLength(1);
  });
});
