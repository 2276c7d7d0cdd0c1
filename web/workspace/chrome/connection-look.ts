// How the header and the sidebar show the live stream: connected only once the stream said so,
// reconnecting once it failed, and a neutral "connecting" while it opens, so the first frames
// claim neither.
export type ConnectionLook = 'connected' | 'opening' | 'lost';

export function connectionLook(connected: boolean, opening: boolean): ConnectionLook {
  if (connected) return 'connected';
  return opening ? 'opening' : 'lost';
}

export const HEADER_CONNECTION_TEXTS: Readonly<Record<ConnectionLook, string>> = { connected: '已连接', opening: '正在连接', lost: '正在重连' };
export const FOOTER_CONNECTION_TEXTS: Readonly<Record<ConnectionLook, string>> = { connected: '实时连接正常', opening: '正在连接', lost: '正在重连' };
