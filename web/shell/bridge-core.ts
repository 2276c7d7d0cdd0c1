// The page's only door to the desktop's native commands: the bridge object that the desktop
// window puts on the top frame before any page script runs. Kept tiny and separate so the theme
// start-up can load it on demand without the rest of the bridge.
import type { NativeBridge, NativeCommandArgs } from './native-bridge';

let injected: NativeBridge | undefined;
let injectedSet = false;

function pageBridge(): NativeBridge | undefined {
  if (injectedSet) return injected;
  return typeof window === 'undefined' ? undefined : window.__TARNWEY_BRIDGE__;
}

export function isDesktopShell(): boolean {
  return pageBridge()?.desktop === true;
}

export function invoke<T = unknown>(command: string, args: NativeCommandArgs = {}): Promise<T> {
  const bridge = pageBridge();
  if (!bridge || bridge.desktop !== true) return Promise.reject(new Error(`No desktop bridge for ${command}`));
  return bridge.invoke(command, args) as Promise<T>;
}

// Tests stand in for the desktop window: a fake bridge, or undefined for a plain browser.
// Passing nothing at all returns to the real global.
export function overrideBridgeForTests(...bridge: [NativeBridge | undefined] | []): void {
  injectedSet = bridge.length > 0;
  injected = bridge[0];
}
