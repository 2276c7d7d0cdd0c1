import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { makeBootstrap, makeTask, step, stepWith, uuid, workflow } from '../records/test-support/records';
import { WorkflowRounds } from './WorkflowRounds';

const drawn = vi.hoisted(() => ({ historical: 0, current: 0 }));
vi.mock('../workflow/WorkflowConversation', () => ({
  WorkflowConversation: ({ historical = false }: { historical?: boolean }) => {
    if (historical) drawn.historical += 1;
    else drawn.current += 1;
    return null;
  },
}));

const perform = async () => true;

describe('earlier rounds', () => {
  it('are not drawn again while a reply streams into the current round', () => {
    const task = makeTask({ id: uuid(950), state: 'running' });
    const value = workflow({
      roundRequestID: uuid(200),
      rounds: [
        { requestID: uuid(100), description: 'first', planVersion: 1, planner: step('planner'), steps: [stepWith('old', [{}])], state: 'completed' },
        { requestID: uuid(101), description: 'second', planVersion: 1, planner: step('planner'), steps: [stepWith('older', [{ executionID: uuid(951) }])], state: 'completed' },
      ],
      steps: [stepWith('now', [{ executionID: task.id, phase: 'running' }], { state: 'running' })],
    });
    const base = makeBootstrap();
    const withText = (text: string) => ({ ...base, tasks: [{ ...task, messages: [{ id: 'm', role: 'assistant' as const, text, requestID: uuid(200), inputFiles: [], truncated: false }] }] });
    const view = render(<WorkflowRounds value={value} data={withText('a')} busy={false} perform={perform} nodeName={(id) => id} />);
    expect(drawn).toEqual({ historical: 2, current: 1 });
    for (const text of ['ab', 'abc']) {
      act(() => view.rerender(<WorkflowRounds value={{ ...value, version: value.version }} data={withText(text)} busy={false} perform={perform} nodeName={(id) => id} />));
    }
    expect(drawn).toEqual({ historical: 2, current: 3 });
    act(() => view.rerender(<WorkflowRounds value={{ ...value, state: 'stopping' }} data={withText('abc')} busy={false} perform={perform} nodeName={(id) => id} />));
    expect(drawn.historical).toBe(4);
  });
});
