import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { Node } from '../../records/network';
import type { DraftPatch } from '../drafts/draft-edits';
import type { ComposerChoices } from '../drafts/draft-load';
import { type ConversationDraft, type DraftRouting, NEW_DRAFT_KEY } from '../drafts/draft-model';
import { type RoutingInput, useRouting } from './use-routing';

const node = (id: string, name: string, local = false): Node => ({ id, name, local, online: true, channelReady: true, trusted: true });
const here = node('LocalNode0000000000000000000000A', 'Desk', true);
const studio = node('PeerNode00000000000000000000000B', 'Studio');

/** The new conversation's draft and the composer's choices, edited in place. */
function fakeDrafts(text: string, routing: DraftRouting, projectID = '') {
  let draft: ConversationDraft = { text, routing, requestID: '00000000-0000-4000-8000-000000000001', files: [] };
  const choices = { projectID } as ComposerChoices;
  return {
    readDraft: () => draft,
    editDraft: (key: string, patch: DraftPatch) => {
      expect(key).toBe(NEW_DRAFT_KEY);
      draft = { ...draft, ...patch };
      return null;
    },
    choices,
    updateChoices: (patch: Partial<ComposerChoices>) => void Object.assign(choices, patch),
    get draft() {
      return draft;
    },
  };
}

function routing(drafts: ReturnType<typeof fakeDrafts>, overrides: Partial<RoutingInput> = {}) {
  const input: RoutingInput = {
    drafts,
    network: { local: here, paired: [studio] },
    owner: true,
    selectedKey: null,
    isLocked: () => false,
    defaultProjectID: 'project-1',
    ...overrides,
  };
  return renderHook(() => useRouting(input)).result.current;
}

const preferredStudio: DraftRouting = { kind: 'workflow', target: { mode: 'preferred', nodeID: studio.id }, name: 'Studio' };

describe('routing a new conversation', () => {
  it('steps a peer through preferred, locked and cleared, and its mention follows', () => {
    const drafts = fakeDrafts('ask ', { kind: 'workflow', target: { mode: 'automatic' } });
    const ops = routing(drafts);
    ops.routeToNode(studio);
    expect(drafts.draft.routing).toEqual(preferredStudio);
    expect(drafts.choices.projectID).toBe('project-1');
    drafts.editDraft(NEW_DRAFT_KEY, { text: 'ask @Studio now' });
    ops.routeToNode(studio);
    expect(drafts.draft).toMatchObject({ text: 'ask @@Studio now', routing: { target: { mode: 'locked', nodeID: studio.id } } });
    ops.routeToNode(studio);
    expect(drafts.draft).toMatchObject({ text: 'ask  now', routing: { kind: 'workflow', target: { mode: 'automatic' } } });
  });

  it('moves the mention to another device and renames it', () => {
    const drafts = fakeDrafts('ask @Studio now', preferredStudio);
    routing(drafts).routeToNode(here);
    expect(drafts.draft).toMatchObject({ text: 'ask @@Desk now', routing: { target: { mode: 'locked', nodeID: here.id }, name: 'Desk' } });
  });

  it.each([
    ['a member', { owner: false }],
    ['a selected conversation', { selectedKey: 'workflow:1' }],
    ['a busy workspace', { isLocked: () => true }],
  ])('is refused for %s', (_, overrides) => {
    const drafts = fakeDrafts('ask @Studio now', preferredStudio);
    routing(drafts, overrides).routeToNode(studio);
    expect(drafts.draft.routing).toEqual(preferredStudio);
  });

  it.each([
    ['ask @@Studio now', 'locked'],
    ['ask @Studio now', 'preferred'],
    ['```\n@@Studio\n```', 'preferred'],
    ['see `@@Studio`', 'preferred'],
    ['ask @@Studio2', 'preferred'],
  ])('typing %j leaves the target %s', (text, mode) => {
    const drafts = fakeDrafts('', preferredStudio);
    const ops = routing(drafts);
    drafts.editDraft(NEW_DRAFT_KEY, ops.withTextSync({ text }));
    expect(drafts.draft.routing).toEqual({ kind: 'workflow', target: { mode, nodeID: studio.id }, name: 'Studio' });
  });

  it('leaves an edit alone without a target or with a selection', () => {
    const automatic = routing(fakeDrafts('', { kind: 'workflow', target: { mode: 'automatic' } }));
    expect(automatic.withTextSync({ text: 'ask @@Studio' })).toEqual({ text: 'ask @@Studio' });
    const selected = routing(fakeDrafts('', preferredStudio), { selectedKey: 'workflow:1' });
    expect(selected.withTextSync({ text: 'ask @@Studio' })).toEqual({ text: 'ask @@Studio' });
  });

  it('sets the execution location and switches the mode keeping the device', () => {
    const drafts = fakeDrafts('run @Studio', preferredStudio);
    const ops = routing(drafts);
    ops.setTargetMode('locked');
    expect(drafts.draft).toMatchObject({ text: 'run @@Studio', routing: { target: { mode: 'locked', nodeID: studio.id }, name: 'Studio' } });
    ops.setExecutionLocation('local');
    expect(drafts.draft).toMatchObject({ text: 'run @@Desk', routing: { target: { mode: 'locked', nodeID: here.id } } });
    ops.setExecutionLocation('automatic');
    expect(drafts.draft).toMatchObject({ text: 'run ', routing: { target: { mode: 'automatic' } } });
  });
});
