// A scripted native updater for the update views' tests: every command answers from its handler,
// and the snapshot read answers the current native snapshot.
import { setBridgeForTests } from '../../shell/bridge';
import { fakeBridge, type CommandHandler } from '../../shell/test-support/fake-bridge';
import type { UpdateSnapshot } from '../update-records';

export const release = { version: '0.2.0', notes: '新增更新对话框。', publishedAt: '2026-12-01T00:00:00Z' };

export const snapshot = (overrides: Partial<UpdateSnapshot> = {}): UpdateSnapshot => ({
  phase: 'idle',
  currentVersion: '0.1.35',
  release: null,
  skippedVersion: null,
  lastCheckedAt: null,
  downloadedBytes: 0,
  totalBytes: null,
  error: null,
  blockers: null,
  revision: 1,
  backup: null,
  ...overrides,
});

export function nativeUpdater(initial: UpdateSnapshot, handlers: Record<string, CommandHandler> = {}) {
  const native = { current: initial };
  const fake = fakeBridge({
    desktop_update_snapshot: () => native.current,
    ...handlers,
  });
  setBridgeForTests(fake.bridge);
  const count = (command: string) => fake.invoke.mock.calls.filter(([name]) => name === command).length;
  /** Changes the native snapshot, raising its revision. */
  const change = (overrides: Partial<UpdateSnapshot>) => {
    native.current = { ...native.current, ...overrides, revision: native.current.revision + 1 };
    return native.current;
  };
  return { ...fake, native, count, change };
}
