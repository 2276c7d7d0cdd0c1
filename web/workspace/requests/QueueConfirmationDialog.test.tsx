import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { usePerform } from './use-perform';

import { createNetworkActions } from './network-actions';
import { useQueueConfirmation } from './QueueConfirmationDialog';
import { apiError, fakeApi } from '../records/test-support/test-fixtures';

const confirmation = { nodeID: 'PeerNode00000000000000000000000B', name: '构建服务器', count: 12, threshold: 10 };

// The devices page's submission of a remote task, with the dialog the workspace hosts.
function setUp(crowdedAttempts = 1) {
  let attempt = 0;
  const { api, calls } = fakeApi({
    '/network/tasks': () => (++attempt <= crowdedAttempts ? apiError(409, { queueConfirmation: confirmation }) : {}),
  });
  let submission: Promise<boolean> | undefined;
  function Harness() {
    const { confirmQueue, dialog } = useQueueConfirmation();
    const mounted = useRef(true);
    const gate = usePerform(async () => undefined, mounted);
    const actions = createNetworkActions(api, gate.perform, confirmQueue, (text) => text, () => undefined);
    return (
      <>
        <button type="button" onClick={() => (submission = actions.onCreateRemoteTask({ title: 'Nightly build' }))}>
          submit
        </button>
        {gate.error ? <p role="alert">{gate.error}</p> : null}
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

  it('asks while an attempt is left: after three consents the fourth refusal ends with "目标机器发生变化…", a cancel on the way sends nothing more', async () => {
    const { calls, submit } = setUp(Infinity);
    const submission = await submit();
    let dialogs = 0;
    while (screen.queryByRole('dialog', { name: '队列任务较多' })) {
      dialogs += 1;
      await act(async () => fireEvent.click(screen.getByRole('button', { name: '继续提交' })));
    }
    expect(await submission()).toBe(false);
    // Each "继续提交" is one more attempt; no question is asked whose consent could not be sent.
    expect(dialogs).toBe(3);
    expect(calls).toHaveLength(4);
    expect(screen.getByRole('alert').textContent).toBe('目标机器发生变化，请检查队列后重新提交。');

    cleanup();
    const second = setUp(Infinity);
    const pending = await second.submit();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '继续提交' })));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '取消' })));
    await pending();
    expect(second.calls).toHaveLength(2);
  });
});
