import { renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { WorkspaceMountsProvider } from './mounts';
import { useSubsystemHooks, useTransferReset } from './use-subsystem-hooks';

describe('the task-file hooks without the files subsystem', () => {
  it('gives each route an empty state, the same list while the routes keep their keys', () => {
    const { result, rerender } = renderHook(({ routes }) => useSubsystemHooks().useTaskFileTransfers(routes, 'r'), {
      initialProps: { routes: [{ scope: 'local', taskID: 'a' }] },
    });
    const first = result.current;
    expect(first).toEqual([{ route: { scope: 'local', taskID: 'a' }, value: null, loading: false, fresh: false, error: null, revision: 0 }]);
    rerender({ routes: [{ scope: 'local', taskID: 'a' }] });
    expect(result.current).toBe(first);
    rerender({ routes: [{ scope: 'remote', taskID: 'a' }] });
    expect(result.current[0]?.route.scope).toBe('remote');
  });

  it('resets the transfers when the identity changes, not when it first shows', () => {
    const reset = vi.fn();
    const wrapper = ({ children }: { children: ReactNode }) => (
      <WorkspaceMountsProvider value={{ resetTaskFileTransfers: reset }}>{children}</WorkspaceMountsProvider>
    );
    const { rerender } = renderHook(({ key }) => useTransferReset(key), { initialProps: { key: 'u1:n1' }, wrapper });
    rerender({ key: 'u1:n1' });
    expect(reset).not.toHaveBeenCalled();
    rerender({ key: 'u2:n1' });
    expect(reset).toHaveBeenCalledTimes(1);
  });
});
