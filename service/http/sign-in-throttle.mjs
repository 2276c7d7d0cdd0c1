// Password sign-in back-off, per account name: every service on this computer is reached from the
// loopback address, so the name tried is what tells one guesser from another. Each attempt counts
// when it starts (parallel guesses cannot slip through before the first one fails); after the free
// attempts, each further one locks the name for twice as long as the one before, up to a ceiling.
// A success forgets the name. Unknown names are counted alike, so the answer tells nothing about
// which accounts exist.

export const FREE_ATTEMPTS = 5;
export const FIRST_LOCK_MS = 1_000;
export const LONGEST_LOCK_MS = 15 * 60 * 1000;
// Names are remembered for at most this many accounts; the oldest entry makes room.
const REMEMBERED_NAMES = 1_000;

export class SignInThrottle {
  /** @param {{ now?: () => number }} options */
  constructor({ now = Date.now } = {}) {
    this.now = now;
    this.byName = new Map();
  }

  /**
   * Counts an attempt for `name`; answers the milliseconds to wait when the name is locked (the
   * attempt is then refused without looking at its password), else 0.
   */
  begin(name) {
    const key = String(name).toLowerCase();
    const entry = this.byName.get(key) ?? { attempts: 0, lockedUntil: 0 };
    const wait = entry.lockedUntil - this.now();
    if (wait > 0) return wait;
    entry.attempts += 1;
    if (entry.attempts >= FREE_ATTEMPTS) {
      entry.lockedUntil = this.now() + Math.min(FIRST_LOCK_MS * 2 ** (entry.attempts - FREE_ATTEMPTS), LONGEST_LOCK_MS);
    }
    this.byName.delete(key);
    this.byName.set(key, entry);
    if (this.byName.size > REMEMBERED_NAMES) this.byName.delete(this.byName.keys().next().value);
    return 0;
  }

  succeeded(name) {
    this.byName.delete(String(name).toLowerCase());
  }
}
