// The service answers every request with an empty success (the node queue with an empty queue),
// and animation frames run at once, so a workspace test sees the frame's work in the same act.
import { vi } from 'vitest';

export function stubWorkspaceBrowser(): void {
  vi.stubGlobal('fetch', vi.fn(async (url: string) => {
    const path = String(url).replace(/^\/api/, '');
    return new Response(JSON.stringify(path === '/node-queue' ? { version: 1, entries: [] } : {}), { status: 200 });
  }));
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    callback(0);
    return 0;
  });
}
