import { describe, expect, it } from 'vitest';

import type { TaskFile } from '../../records/task-files';
import { conversationActivity } from '../workflow/conversation-activity';
import type { RouteFilesState } from '../journey/transfers';
import { brainTask, item, localItem, localNode, makeBootstrap, nodeID, remoteTask, stepWith, uuid, workflow } from '../records/test-support/records';
import { filterJourney, filterTransfers, knowledgeSources, trailHasContent } from './inspector-activity';

const peer = nodeID('P');
const other = nodeID('Q');
const nobody = nodeID('Z');

function routeState(scope: string, taskID: string, files: { inputs?: TaskFile[]; results?: TaskFile[] }): RouteFilesState {
  return {
    route: { scope, taskID },
    value: { inputs: files.inputs ?? [], results: files.results ?? [], canSave: false, canPublish: false, canRetry: false },
    loading: false,
    fresh: true,
    error: null,
    revision: 1,
  };
}

// One step runs here and sends its result to the peer; another runs on the peer and receives an
// input from a third device.
const value = workflow({
  steps: [
    stepWith('here', [{ executionID: uuid(901), phase: 'running' }], { state: 'running' }),
    stepWith('there', [{ executionID: uuid(902), kind: 'remote', nodeID: peer, phase: 'running' }], { state: 'running' }),
  ],
});
const files = [
  routeState('local', uuid(901), { results: [{ id: 'f1', name: 'report.md', bytes: 10, state: 'complete', deliveries: [{ peerNodeID: peer, state: 'sending', bytes: 4 }] }] }),
  routeState('remote', uuid(902), { inputs: [{ id: 'f2', name: 'data.csv', bytes: 10, state: 'receiving', receivedBytes: 2, sourceNodeID: other }] }),
];
const activity = conversationActivity(item({ key: `workflow:${value.id}`, workflow: value }), makeBootstrap(), {
  fresh: true,
  localNodeID: localNode,
  files,
  nodeName: (id) => id,
  requestedRoutes: [],
});

const stageTitles = (filter: string | null) =>
  filterJourney(activity.journey, filter, localNode).stages.map((stage) => (stage.kind === 'transfer' ? `transfer:${stage.fromNodeID === localNode ? stage.toNodeID : stage.fromNodeID}` : stage.title));

describe('the inspector narrowed to one device', () => {
  it.each([
    ['no filter', null, ['planner', 'here', 'there', `transfer:${peer}`, `transfer:${other}`], ['f1', 'f2']],
    ['this device: its stages and every transfer', localNode, ['planner', 'here', `transfer:${peer}`, `transfer:${other}`], ['f1', 'f2']],
    ['a peer: its stages and the transfers with it', peer, ['there', `transfer:${peer}`], ['f1']],
    ['a device that took no part', nobody, [], []],
  ])('%s', (_name, filter, stages, transferred) => {
    expect(stageTitles(filter)).toEqual(stages);
    expect(filterTransfers(activity.summary.transfers, filter, localNode).map((transfer) => transfer.fileID)).toEqual(transferred);
  });

  it('keeps only the groups and connections that reach a peer', () => {
    const narrowed = filterJourney(activity.journey, peer, localNode);
    expect(narrowed.groups.map((group) => group.peerNodeID)).toEqual([peer]);
    expect(narrowed.connections.every((connection) => [connection.fromNodeID, connection.toNodeID].includes(peer))).toBe(true);
    expect(filterJourney(activity.journey, localNode, localNode).groups).toHaveLength(2);
  });

  it('has something to draw while a stage or a transfer remains', () => {
    const only = (filter: string) => {
      const journey = filterJourney(activity.journey, filter, localNode);
      return trailHasContent(journey, filterTransfers(activity.summary.transfers, filter, localNode));
    };
    expect(only(peer)).toBe(true);
    expect(only(nobody)).toBe(false);
    // A device that only sent a file still has its transfer to show.
    expect(only(other)).toBe(true);
  });
});

describe('the knowledge reads the inspector asks for', () => {
  const twoRounds = workflow({
    state: 'running',
    roundRequestID: uuid(101),
    steps: [stepWith('now', [{ executionID: uuid(911) }, { executionID: uuid(912), kind: 'remote', nodeID: peer }])],
    rounds: [{ requestID: uuid(100), description: 'first', planVersion: 1, planner: stepWith('planner', [{ executionID: uuid(920) }]), steps: [stepWith('before', [{ executionID: uuid(921) }])], state: 'completed' }],
    planner: stepWith('planner', [{ executionID: uuid(930) }]),
  });

  it.each([
    ['a workflow: local attempts of every round', item({ key: 'workflow:w', workflow: twoRounds }), [uuid(920), uuid(921), uuid(930), uuid(911)], true],
    ['a local task: the task itself', localItem({ id: uuid(5) }), [uuid(5)], false],
    ['a remote task: nothing here, remote reads', item({ remote: remoteTask() }), [], true],
    ['a Brain task: nothing here, remote reads', item({ brainTask: brainTask() }), [], true],
  ])('%s', (_name, conversation, taskIDs, hasRemote) => {
    const sources = knowledgeSources(conversation, 'files-1');
    expect(sources.taskIDs).toEqual(taskIDs);
    expect(sources.hasRemote).toBe(hasRemote);
  });

  it('asks again when a workflow or its files change, and when a task gets a message', () => {
    const workflowItem = item({ key: 'workflow:w', workflow: twoRounds });
    const base = knowledgeSources(workflowItem, 'files-1').revision;
    expect(knowledgeSources(workflowItem, 'files-2').revision).not.toBe(base);
    expect(knowledgeSources({ ...workflowItem, workflow: { ...twoRounds, version: 9 } }, 'files-1').revision).not.toBe(base);
    const task = localItem({ id: uuid(5), messages: [] });
    const answered = localItem({ id: uuid(5), messages: [{ id: 'm', role: 'assistant', text: 'done' }] });
    expect(knowledgeSources(answered, '').revision).not.toBe(knowledgeSources(task, '').revision);
  });
});
