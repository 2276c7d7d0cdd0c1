// Registers a work folder as a trusted project through the busy gate.
import { apiRequest } from '../../shell/api';
import { WRITE_TIMEOUT_MS } from './send-message';
import type { BusyGate } from './use-perform';

/** The new project's id, or null when the write failed or the answer names none. */
export async function registerFolder(perform: BusyGate['perform'], name: string, directory: string): Promise<string | null> {
  let id: string | null = null;
  const done = await perform(async () => {
    const reply = await apiRequest<{ id?: unknown }>('/projects', { name, directory, trusted: true }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
    id = typeof reply?.id === 'string' ? reply.id : null;
  });
  return done ? id : null;
}
