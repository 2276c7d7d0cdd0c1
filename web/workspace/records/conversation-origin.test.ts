import { describe, expect, it } from 'vitest';

import type { Bootstrap } from '../../records/bootstrap';
import type { BrainTask } from '../../records/network';
import { LOCAL_NODE, remote, task, workflow } from './test-support/test-fixtures';
import type { ConversationItem } from './conversation-items';
import { conversationDirectory, directoryDisplayName } from './conversation-directory';
import { conversationOrigin } from './conversation-origin';

const PEER = 'PeerNode00000000000000000000000B';
const base: ConversationItem = { key: 'k', title: 't', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [] };
const item = (extra: Partial<ConversationItem>): ConversationItem => ({ ...base, ...extra });
const brain = (submitterNodeID: string) => ({ id: 'b1', submitterNodeID }) as BrainTask;
const owner = { userID: 'u1', owner: true, localNodeID: LOCAL_NODE };
const member = { userID: 'u2', owner: false, localNodeID: LOCAL_NODE };

describe('conversationOrigin', () => {
  it.each([
    ['my workflow', item({ workflow: workflow({ creatorID: 'u1' }) }), owner, { kind: 'own', actorID: 'u1' }],
    ["another user's workflow", item({ workflow: workflow({ creatorID: 'u9' }) }), owner, { kind: 'delegated', actorID: 'u9' }],
    ['a workflow without creator', item({ workflow: workflow({ creatorID: ' ' }) }), owner, { kind: 'unknown' }],
    ['a Brain task the owner sent from here', item({ brainTask: brain(LOCAL_NODE) }), owner, { kind: 'own', actorID: 'u1', nodeID: LOCAL_NODE }],
    ['a Brain task a member sees from here', item({ brainTask: brain(LOCAL_NODE) }), member, { kind: 'unknown', nodeID: LOCAL_NODE }],
    ['a Brain task from another device', item({ brainTask: brain(PEER) }), owner, { kind: 'delegated', nodeID: PEER }],
    ['a Brain task with no local device', item({ brainTask: brain(PEER) }), { ...owner, localNodeID: null }, { kind: 'unknown', nodeID: PEER }],
    ['a local task sent by a peer', item({ localTask: task({ creatorID: 'u1', remoteOrigin: { ownerNodeID: PEER, remoteTaskID: 'r' } }) }), owner, { kind: 'delegated', nodeID: PEER }],
    ['an incoming remote task naming this device', item({ remote: remote({ direction: 'incoming', ownerNodeID: LOCAL_NODE }) }), owner, { kind: 'unknown', nodeID: LOCAL_NODE }],
    ['an outgoing remote task of the owner', item({ remote: remote({ direction: 'outgoing' }) }), owner, { kind: 'own', actorID: 'u1', nodeID: LOCAL_NODE }],
    ['an outgoing remote task of a Brain task', item({ remote: remote({ direction: 'outgoing', brainTaskID: 'b1' }) }), owner, { kind: 'unknown', nodeID: LOCAL_NODE }],
    ["a member's own local task", item({ localTask: task({ creatorID: 'u2' }) }), member, { kind: 'own', actorID: 'u2' }],
    ['an incoming item from a peer', item({ incoming: true, sourceNodeID: PEER }), owner, { kind: 'delegated', nodeID: PEER }],
    ['anything else', item({}), owner, { kind: 'unknown' }],
  ])('%s', (_name, subject, viewer, expected) => {
    expect(conversationOrigin(subject, viewer)).toEqual(expected);
  });
});

describe('conversationDirectory and directoryDisplayName', () => {
  const data = {
    projects: [
      { id: 'p1', name: 'X', directory: 'C:\\P\\X\\' },
      { id: 'p2', name: 'Y', directory: '/home/me/y' },
    ],
    network: {
      nearby: [],
      brains: [],
      remoteTasks: [],
      brainTasks: [],
      paired: [{ id: PEER, name: 'Studio', online: true, channelReady: true, trusted: true, worker: { projects: [{ id: 'rp', name: 'Site' }] } }],
    },
  } as unknown as Pick<Bootstrap, 'projects' | 'network'>;

  it.each([
    ['a Windows folder with a trailing separator', item({ localTask: task({ projectID: 'p1' }) }), { key: 'local:c:/p/x', label: 'C:\\P\\X\\' }, 'X'],
    ['a POSIX folder', item({ workflow: workflow({ projectID: 'p2' }) }), { key: 'local:/home/me/y', label: '/home/me/y' }, 'y'],
    ['a project that is gone', item({ localTask: task({ projectID: 'gone' }) }), { key: 'local-project:gone', label: '工作目录已不可用' }, '工作目录已不可用'],
    [
      'an outgoing task to a peer project',
      item({ remote: remote({ direction: 'outgoing', targetNodeID: PEER, requestedProjectID: 'rp' }) }),
      { key: `remote:${PEER}:rp`, label: 'Studio / Site' },
      'Studio / Site',
    ],
    ['no directory', item({}), { key: 'unspecified', label: '未指定工作目录' }, '未指定工作目录'],
  ])('%s', (_name, subject, directory, name) => {
    expect(conversationDirectory(subject, data)).toEqual(directory);
    expect(directoryDisplayName(directory, {})).toBe(name);
  });

  it('prefers a valid alias, and ignores one that is blank, too long or has control characters', () => {
    const directory = { key: 'local:c:/p/x', label: 'C:\\P\\X\\' };
    expect(directoryDisplayName(directory, { 'local:c:/p/x': 'Site' })).toBe('Site');
    for (const alias of ['  ', 'a'.repeat(65), 'a\u0007b', 7]) expect(directoryDisplayName(directory, { 'local:c:/p/x': alias })).toBe('X');
  });
});
