// Typed wrappers over the native commands, the desktop sign-in and the checks that every version
// text from the native side passes before it is shown.
import { invoke, isDesktopShell, overrideBridgeForTests } from './bridge-core';
import { DEFAULT_READ_TIMEOUT_MS, TIMEOUT_TEXT } from './api';
import { t } from './messages';
import type { NativeBridge, NativeThemeWord } from './native-bridge';

export { invoke, isDesktopShell };

// Decided once at load: inside the desktop window the native commands exist, in a browser none do.
export let isDesktop: boolean = isDesktopShell();

// The version of the last answer of `desktop_info` (null: it carried none that can be shown;
// undefined: none yet). The desktop signs in with that answer before its first snapshot, so the
// first drawn workspace shows the version without asking again.
let versionRead: string | null | undefined;

export const lastDesktopInfoVersion = (): string | null | undefined => versionRead;

export function setBridgeForTests(bridge: NativeBridge | undefined): void {
  overrideBridgeForTests(bridge);
  isDesktop = isDesktopShell();
}

export function resetBridgeForTests(): void {
  overrideBridgeForTests();
  isDesktop = isDesktopShell();
  versionRead = undefined;
}

export interface DesktopInfo {
  version: string;
  dataDirectory: string;
  desktopToken: string;
  locale: string;
  theme: NativeThemeWord | string;
}

// The results of the firewall and update commands are described by their own views; here they
// pass through untouched.
export const desktopInfo = () =>
  invoke<DesktopInfo>('desktop_info').then((info) => {
    versionRead = desktopInfoVersion(info);
    return info;
  });
export const inspectLanFirewall = (port: number) => invoke<unknown>('inspect_lan_firewall', { port });
export const repairLanFirewall = (allowPublic: boolean) => invoke<null>('repair_lan_firewall', { allowPublic });
export const chooseProjectDirectory = () => invoke<string | null>('choose_project_directory');
export const chooseTaskFileDestination = (name: string) => invoke<string | null>('choose_task_file_destination', { name });
export const revealTaskFile = (path: string) => invoke<null>('reveal_task_file', { path });
export const openTaskFile = (path: string) => invoke<null>('open_task_file', { path });
export const openTaskFileWith = (path: string, application: string) =>
  invoke<null>('open_task_file_with', { path, application });
export const fileApplications = () => invoke<string[]>('file_applications');
export const openProjectDirectory = (path: string) => invoke<null>('open_project_directory', { path });
export const notifyAttention = (target: string, kind: string, count: number, silent = false) =>
  invoke<null>('notify_attention', { target, kind, count, silent });
export const takeNotificationTarget = () => invoke<string | null>('take_notification_target');
export const desktopUpdateSnapshot = () => invoke<unknown>('desktop_update_snapshot');
export const checkDesktopUpdate = () => invoke<unknown>('check_desktop_update');
export const skipDesktopUpdate = () => invoke<unknown>('skip_desktop_update');
export const downloadDesktopUpdate = () => invoke<unknown>('download_desktop_update');
export const cancelDesktopUpdate = () => invoke<unknown>('cancel_desktop_update');
export const installDesktopUpdate = () => invoke<unknown>('install_desktop_update');
export const confirmDesktopStartup = () => invoke<boolean>('confirm_desktop_startup');

const IDENTIFIER = '[0-9A-Za-z-]+';
const SEMVER = new RegExp(`^\\d+\\.\\d+\\.\\d+(?:-${IDENTIFIER}(?:\\.${IDENTIFIER})*)?(?:\\+${IDENTIFIER}(?:\\.${IDENTIFIER})*)?$`);

export function semverOrNull(value: unknown): string | null {
  return typeof value === 'string' && value.length <= 80 && SEMVER.test(value) ? value : null;
}

export function desktopInfoVersion(value: unknown): string | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  return semverOrNull((value as Record<string, unknown>).version);
}

// Exchanges the desktop's token for a session cookie of the local service. Not routed through
// apiRequest: it has no time limit and its failure is the service's text, not an ApiError.
/** The silent desktop sign-in gives up after the service client's read limit. */
export const DESKTOP_SIGN_IN_LIMIT_MS = DEFAULT_READ_TIMEOUT_MS;

export async function signInDesktop(limitMilliseconds = DESKTOP_SIGN_IN_LIMIT_MS): Promise<void> {
  // One deadline for both steps; a step that never answers must not hold every later refresh.
  const deadline = new AbortController();
  const timer = setTimeout(() => deadline.abort(), limitMilliseconds);
  const expired = new Promise<never>((_, reject) => {
    deadline.signal.addEventListener('abort', () => reject(new Error(t(TIMEOUT_TEXT))), { once: true });
  });
  expired.catch(() => undefined);
  try {
    // The native side rejects with a bare text; callers of the sign-in show an error's message.
    const info = await Promise.race([
      desktopInfo().catch((failure: unknown) => {
        throw failure instanceof Error ? failure : new Error(String(failure));
      }),
      expired,
    ]);
    const token = typeof info?.desktopToken === 'string' ? info.desktopToken : '';
    if (!token) throw new Error(t('桌面认证信息不可用，请重启客户端。'));
    const reply = await fetch('/api/auth/desktop', {
      method: 'POST',
      credentials: 'same-origin',
      headers: {
        'Content-Type': 'application/json',
        'X-Tarnwey-Request': '1',
        'X-Tarnwey-Desktop-Token': token,
      },
      body: '{}',
      signal: deadline.signal,
    });
    const text = await Promise.race([reply.text(), expired]);
    let body: unknown;
    try {
      body = JSON.parse(text);
    } catch {
      // A reply that is not JSON (a proxy's page) is no session, and carries no reason of its own.
      throw new Error(t('桌面身份建立失败'));
    }
    if (!reply.ok) {
      const error = typeof body === 'object' && body !== null ? (body as Record<string, unknown>).error : undefined;
      throw new Error(typeof error === 'string' && error ? error : t('桌面身份建立失败'));
    }
  } catch (failure) {
    if (deadline.signal.aborted) throw new Error(t(TIMEOUT_TEXT));
    throw failure;
  } finally {
    clearTimeout(timer);
  }
}
