import type { Bootstrap } from '../records/bootstrap';

/** Another person, or the same person on another device, gets a fresh workspace. */
export function workspaceKey(data: Pick<Bootstrap, 'user' | 'network'>): string {
  return `${data.user.id}:${data.network?.local?.id ?? 'local'}`;
}

export interface StartupHealthInputs {
  data: Bootstrap | null;
  connected: boolean;
  loading: boolean;
  error: string;
}

/** A start counts as healthy once a person is signed in, the engine is ready and the page is live. */
export function isStartupHealthy({ data, connected, loading, error }: StartupHealthInputs): boolean {
  return Boolean(data?.user.id) && data?.engine.ready === true && connected && !loading && error === '';
}
