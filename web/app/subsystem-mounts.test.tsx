import { render, screen } from '@testing-library/react';
import type { ComponentType } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { subsystemMounts } from './subsystem-mounts';

vi.mock('../network/node-avatar', () => ({
  NodeAvatar() {
    throw new Error('render fault in a device avatar');
  },
}));

describe('subsystemMounts', () => {
  it('draws every subsystem component inside a boundary of its own', () => {
    const components = Object.entries(subsystemMounts).filter(([slot]) => /^[A-Z]/.test(slot));
    expect(components.length).toBeGreaterThan(20);
    const unguarded = components
      .filter(([, component]) => !((component as ComponentType).displayName ?? '').startsWith('Guarded('))
      .map(([slot]) => slot);
    expect(unguarded).toEqual([]);
  });

  it('keeps a render fault of a mounted component inside its place', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const Avatar = subsystemMounts.NodeAvatar!;
    render(
      <div>
        <span>device list</span>
        <Avatar icon="monitor" name="Ann's laptop" />
      </div>,
    );
    expect(screen.getByText('device list')).toBeTruthy();
    expect(screen.getByRole('button', { name: '重新加载此区域' })).toBeTruthy();
    vi.restoreAllMocks();
  });
});
