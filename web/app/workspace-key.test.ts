import { describe, expect, it } from 'vitest';

import { makeBootstrap } from '../records/test-support/records';
import { workspaceKey } from './workspace-key';

describe('workspaceKey', () => {
  it('joins the user id and the local device id, or "local" without a local device', () => {
    expect(workspaceKey(makeBootstrap())).toBe(`u1:${'L'.repeat(32)}`);
    const { local: _local, ...withoutLocal } = makeBootstrap().network;
    expect(workspaceKey(makeBootstrap({ network: withoutLocal }))).toBe('u1:local');
  });
});
