import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { Bootstrap } from '../../records/bootstrap';
import type { Workflow } from '../../records/workflow';
import { makeBootstrap, makeTask, stepWith, uuid, workflow } from '../records/test-support/records';
import { WorkflowConversation } from './WorkflowConversation';

const drawn = vi.hoisted(() => ({ overview: 0 }));
// Stands in for the memoised overview with the same comparison of props.
vi.mock('./WorkflowOverview', async () => {
  const { memo } = await import('react');
  return {
    WorkflowOverview: memo(() => {
      drawn.overview += 1;
      return null;
    }),
  };
});

const task = makeTask({ id: uuid(950), state: 'running' });
const value = workflow({
  state: 'running',
  steps: [
    ...Array.from({ length: 5 }, (_, n) => stepWith(`done-${n}`, [{ phase: 'completed' }], { state: 'completed' })),
    stepWith('now', [{ executionID: task.id, phase: 'running' }], { state: 'running' }),
  ],
});
const base = makeBootstrap();
const withText = (text: string): Bootstrap => ({ ...base, tasks: [{ ...task, messages: [{ id: 'm', role: 'assistant', text, requestID: uuid(5), inputFiles: [], truncated: false }] }] });

// As the workspace draws it: new callbacks and a new stop control with every snapshot.
const draw = (current: Workflow, data: Bootstrap) => (
  <WorkflowConversation
    value={current}
    data={data}
    busy={false}
    perform={async () => true}
    nodeName={(id) => id}
    stopControl={{ confirming: false, stop: () => undefined }}
    navigateDiagnostics={() => undefined}
  />
);

describe('a reply streaming into a running step', () => {
  it('draws its text without drawing the overview again, which follows changes of the workflow', () => {
    drawn.overview = 0;
    const view = render(draw(value, withText('first part')));
    for (const text of ['first part, second', 'first part, second, third']) act(() => view.rerender(draw(value, withText(text))));
    expect(view.container.querySelector('.workflow-live-text')?.textContent).toContain('first part, second, third');
    expect(drawn.overview).toBe(1);
    act(() => view.rerender(draw({ ...value, state: 'paused' }, withText('first part, second, third'))));
    expect(drawn.overview).toBe(2);
    act(() => view.rerender(draw({ ...value, state: 'paused' }, { ...withText('first part, second, third'), projects: [] })));
    expect(drawn.overview).toBe(3);
  });
});
