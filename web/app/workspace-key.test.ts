import { describe, expect, it } from 'vitest';

import { makeBootstrap } from '../records/test-support/records';
import { isStartupHealthy, workspaceKey } from './workspace-key';

describe('workspaceKey', () => {
  it('joins the user id and the local device id, or "local" without a local device', () => {
    expect(workspaceKey(makeBootstrap())).toBe(`u1:${'L'.repeat(32)}`);
    const { local: _local, ...withoutLocal } = makeBootstrap().network;
    expect(workspaceKey(makeBootstrap({ network: withoutLocal }))).toBe('u1:local');
  });
});

describe('isStartupHealthy', () => {
  const healthy = { data: makeBootstrap(), connected: true, loading: false, error: '' };
  it.each([
    ['everything in order', healthy, true],
    ['no snapshot', { ...healthy, data: null }, false],
    ['an engine not ready', { ...healthy, data: makeBootstrap({ engine: { ready: false, error: null, version: '', models: [] } }) }, false],
    ['a disconnected stream', { ...healthy, connected: false }, false],
    ['a first load still running', { ...healthy, loading: true }, false],
    ['a load error shown', { ...healthy, error: '请求失败' }, false],
  ])('is %s: %s', (_name, inputs, expected) => {
    expect(isStartupHealthy(inputs)).toBe(expected);
  });
});
