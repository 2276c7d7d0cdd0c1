import { vi } from 'vitest';

import type { NativeBridge } from '../native-bridge';

export type CommandHandler = (args: Readonly<Record<string, unknown>>) => unknown;

// A stand-in for the desktop window's bridge: each command answers from its handler, a missing
// handler rejects with a text as the shell does, and a thrown text becomes the rejection.
export function fakeBridge(handlers: Record<string, CommandHandler> = {}) {
  const invoke = vi.fn(async (command: string, args: Readonly<Record<string, unknown>> = {}) => {
    const handler = handlers[command];
    if (!handler) throw `Command ${command} not allowed by ACL`;
    return handler(args);
  });
  const bridge: NativeBridge = { desktop: true, invoke };
  return { bridge, invoke };
}

export const desktopInfoAnswer = (overrides: Record<string, string> = {}) => ({
  version: '0.1.35',
  dataDirectory: '/data',
  desktopToken: 'token-1',
  locale: 'zh-CN',
  theme: 'system',
  ...overrides,
});
