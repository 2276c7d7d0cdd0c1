import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { makeBootstrap, makeTask, streamedMessage } from '../records/test-support/records';
import type { TaskMessage } from '../records/task';
import { type FakeEventSource, stubEventSources } from '../shell/live/test-support/fake-event-source';
import { App } from './App';
import { fakeService, ok } from './test-support/fake-service';

// Counts what a delta draws: the workspace (its chrome is everything it draws), the activity rail
// and each message, by id. The messages keep their memoisation.
const renders = vi.hoisted(() => ({ workspace: 0, rail: 0, messages: [] as string[] }));
vi.mock('../workspace/chrome/WorkspaceChrome', async (load) => {
  const actual = await load<typeof import('../workspace/chrome/WorkspaceChrome')>();
  return {
    WorkspaceChrome: (props: Parameters<typeof actual.WorkspaceChrome>[0]) => {
      renders.workspace += 1;
      return actual.WorkspaceChrome(props);
    },
  };
});
vi.mock('../workspace/chrome/ActivityRail', async (load) => {
  const actual = await load<typeof import('../workspace/chrome/ActivityRail')>();
  return {
    ...actual,
    ActivityRail: (props: Parameters<typeof actual.ActivityRail>[0]) => {
      renders.rail += 1;
      return actual.ActivityRail(props);
    },
  };
});
vi.mock('../workspace/messages/ChatMessage', async (load) => {
  const actual = await load<typeof import('../workspace/messages/ChatMessage')>();
  const { createElement, memo } = await import('react');
  return {
    ...actual,
    ChatMessage: memo((props: Parameters<typeof actual.ChatMessage>[0]) => {
      renders.messages.push(props.message.id);
      return createElement(actual.ChatMessage, props);
    }),
  };
});

// The activity report's clock draws the rail each second by design; here it stands still.
vi.mock('../network/activity/use-node-activity', async (load) => {
  const actual = await load<typeof import('../network/activity/use-node-activity')>();
  const still = { snapshot: null, now: 0, visible: true, loading: false };
  return { ...actual, useNodeActivity: () => still };
});

let sources: FakeEventSource[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  sources = stubEventSources();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const settle = (ms = 0) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

describe('a streamed delta', () => {
  it('draws only the growing message: not the workspace, the rail or the earlier messages', async () => {
    const earlier: TaskMessage[] = Array.from({ length: 40 }, (_, index) =>
      index % 2 === 0 ? { id: `ask-${index}`, role: 'user', text: `Question ${index}` } : streamedMessage(`answer-${index}`, `Answer ${index}`),
    );
    const reply = '## Notes\n\n- first point\n- second point\n\n```\ncode\n```\n\n';
    const task = makeTask({ messages: [...earlier, streamedMessage('growing', reply, 1)] });
    vi.stubGlobal('fetch', fakeService({ 'GET /api/bootstrap': [ok(makeBootstrap({ tasks: [task] }))] }).fetch);
    render(<App />);
    await settle();
    act(() => sources[0]!.emit('connected'));
    await settle(300);
    fireEvent.click(screen.getByRole('button', { name: new RegExp(`^${task.title} · `) }));
    // The opening settles (its slices, the task's activities) before the stream starts.
    await settle(1000);
    const growing = () => document.querySelector('[data-testid="live-message"][data-message-id="growing"]');
    const shown = growing();
    expect(shown).not.toBeNull();
    expect(renders.workspace).toBeGreaterThan(0);
    expect(renders.rail).toBeGreaterThan(0);
    renders.workspace = 0;
    renders.rail = 0;
    renders.messages = [];

    let text = reply;
    for (let version = 2; version <= 51; version += 1) {
      text += `Paragraph ${version} of the reply.\n\n`;
      const event = { taskID: task.id, sessionID: task.sessionID, runAfter: task.runAfter, message: streamedMessage('growing', text, version) };
      act(() => sources[0]!.emit('task-stream', JSON.stringify(event)));
      // Applied just after the next frame, well before the next poll or reload.
      await act(async () => {
        vi.advanceTimersToNextFrame();
        await vi.advanceTimersByTimeAsync(1);
      });
    }

    expect(growing()).toBe(shown);
    expect(shown?.textContent).toContain('Paragraph 51 of the reply.');
    expect(renders.workspace).toBe(0);
    expect(renders.rail).toBe(0);
    expect(renders.messages.filter((id) => id !== 'growing')).toEqual([]);
    expect(renders.messages.length).toBe(50);
  });
});
