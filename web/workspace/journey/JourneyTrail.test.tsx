import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { localNode, nodeID, stepWith, uuid, workflow } from '../records/test-support/records';
import { buildActivityJourney } from './journey';
import { JourneyTrail } from './JourneyTrail';

const peer = nodeID('P');
const nodeName = (id: string) => (id === localNode ? 'Laptop' : 'Studio');

// Three steps; the middle one was handed from this device to the peer.
const handedOver = workflow({
  state: 'completed',
  steps: [
    stepWith('s0', [{ nodeID: localNode, executionID: uuid(900) }]),
    stepWith('s1', [{ nodeID: localNode, executionID: uuid(901) }, { nodeID: peer, executionID: uuid(902), kind: 'remote' }]),
    stepWith('s2', [{ nodeID: localNode, executionID: uuid(903) }]),
  ],
  handoffs: [{ id: 'h1', stepID: 's1', fromAttempt: 1, toAttempt: 2, fromNodeID: localNode, toNodeID: peer, phase: 'completed', reason: '' }],
});

describe('the journey trail of a workflow with a handoff', () => {
  it('reads the executions in step order, then the handoff, whose line gives its devices and state', () => {
    const journey = buildActivityJourney({ conversationKey: `workflow:${handedOver.id}`, localNodeID: localNode, workflow: handedOver, transfers: [] });
    const { container, getByRole } = render(<JourneyTrail journey={journey} nodeName={nodeName} identityKey="k" />);
    fireEvent.click(getByRole('button', { name: /^历史阶段/ }));
    const stages = [...container.querySelectorAll<HTMLElement>('[data-journey-stage]')];
    const read = stages.map((stage) => `${JSON.parse(stage.dataset.journeyStage!)[0]} ${stage.querySelector('.journey-stage-title')?.textContent}`);
    expect(read).toEqual(['execution planner', 'execution s0', 'execution s1', 'execution s2', 'handoff s1']);
    expect(stages.at(-1)!.querySelector('.journey-stage-line')?.textContent).toBe('Laptop → Studio · 已完成');
  });
});
