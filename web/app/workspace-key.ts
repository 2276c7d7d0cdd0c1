import type { Bootstrap } from '../records/bootstrap';

/** Another person, or the same person on another device, gets a fresh workspace. */
export function workspaceKey(data: Pick<Bootstrap, 'user' | 'network'>): string {
  return `${data.user.id}:${data.network?.local?.id ?? 'local'}`;
}
