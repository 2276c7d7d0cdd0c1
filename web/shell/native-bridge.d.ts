// What the desktop shell puts into the page, as the page sees it.
//
// The shell injects a script into the top frame only, before any of the page's own scripts run.
// It defines, on the top frame's global object:
//
//   window.__TARNWEY_BRIDGE__          the page bridge (frozen, not writable, not configurable)
//   window.__TARNWEY_THEME__           the theme word the page should start with
//   window.__TARNWEY_THEME_SESSION__   the session-storage key under which the page keeps its
//                                      theme for the life of this window
//
// None of them exists in a plain browser, in frames inside the page, or in the desktop window
// when the page comes from anywhere other than the local service. Read them once at start-up;
// the page must not assign to them (tests may define them on a fake window).
//
// Import the types from here (`import type { NativeBridge } from './native-bridge'`) rather than
// declaring these globals again: a second declaration of the same global with another type is a
// compile error.

/** A theme word as the shell stores it. */
export type NativeThemeWord = 'light' | 'dark' | 'system';

/** Named arguments of a native command: one JSON object. Keys a command does not know are ignored. */
export type NativeCommandArgs = Readonly<Record<string, unknown>>;

export interface NativeBridge {
  /** The desktop flag: always `true` where the bridge exists. Its absence means "not the desktop". */
  readonly desktop: true;

  /**
   * Invokes one native command by its exact name (for example "desktop_info").
   *
   * `args` defaults to `{}`; it must be a plain object whose values survive JSON (no functions,
   * no `undefined` where a key matters: an `undefined` value is dropped, so the key counts as
   * absent).
   *
   * The promise resolves with the command's JSON result (`null` for commands without content)
   * and rejects with exactly one string: a message already in the user's language, a bare error
   * code, or one of the shell's own refusals, among them
   *   "Command <name> not allowed by ACL"                 (the window or page may not call it)
   *   "invalid args `<key>` for command `<name>`: ..."    (an argument of the wrong JSON type)
   * It never rejects with an Error object. A command that never finishes never settles.
   */
  invoke(command: string, args?: NativeCommandArgs): Promise<unknown>;
}

declare global {
  interface Window {
    __TARNWEY_BRIDGE__?: NativeBridge;
    __TARNWEY_THEME__?: NativeThemeWord;
    __TARNWEY_THEME_SESSION__?: string;
  }
}
