// Password sign-in back-off, per account name: every service on this computer is reached from the
// loopback address, so the name tried is what tells one guesser from another. Each attempt counts
// when it starts (parallel guesses cannot slip through before the first one fails); after the free
// attempts, each further one locks the name for twice as long as the one before, up to a ceiling.
// A success forgets the name. Unknown names are counted alike, so the answer tells nothing about
// which accounts exist.
//
// Memory is bounded, and guesses under made-up names must not buy guesses at a real one: a locked
// name is never forgotten, and when room is needed the unlocked name with the fewest attempts goes
// first, so erasing a name's history costs as many attempts (and as much waiting) under other names
// as that history holds. When every remembered name is locked, a new name is refused until the
// first lock runs out: letting it through untracked would give unlimited guesses to anyone who
// keeps the table full, while the refusal lasts only as long as the guesser keeps paying for it.

export const FREE_ATTEMPTS = 5;
export const FIRST_LOCK_MS = 1_000;
export const LONGEST_LOCK_MS = 15 * 60 * 1000;
export const REMEMBERED_NAMES = 1_000;

export class SignInThrottle {
  /** @param {{ now?: () => number, capacity?: number }} options */
  constructor({ now = Date.now, capacity = REMEMBERED_NAMES } = {}) {
    this.now = now;
    this.capacity = capacity;
    this.byName = new Map();
  }

  /**
   * Counts an attempt for `name`; answers the milliseconds to wait when the name is locked, or when
   * it is new and there is no room to remember it (the attempt is then refused without looking at
   * its password), else 0.
   */
  begin(name) {
    const key = String(name).toLowerCase();
    const now = this.now();
    let entry = this.byName.get(key);
    if (!entry) {
      const wait = this.makeRoom(now);
      if (wait > 0) return wait;
      entry = { attempts: 0, lockedUntil: 0 };
      this.byName.set(key, entry);
    }
    const wait = entry.lockedUntil - now;
    if (wait > 0) return wait;
    entry.attempts += 1;
    if (entry.attempts >= FREE_ATTEMPTS) {
      entry.lockedUntil = now + Math.min(FIRST_LOCK_MS * 2 ** (entry.attempts - FREE_ATTEMPTS), LONGEST_LOCK_MS);
    }
    return 0;
  }

  succeeded(name) {
    this.byName.delete(String(name).toLowerCase());
  }

  /** Forgets the unlocked name with the fewest attempts when full; answers the wait when all are locked. */
  makeRoom(now) {
    if (this.byName.size < this.capacity) return 0;
    let lightest = null;
    let firstUnlock = Infinity;
    for (const [key, entry] of this.byName) {
      if (entry.lockedUntil > now) firstUnlock = Math.min(firstUnlock, entry.lockedUntil);
      else if (!lightest || entry.attempts < lightest.attempts) lightest = { key, attempts: entry.attempts };
    }
    if (!lightest) return firstUnlock - now;
    this.byName.delete(lightest.key);
    return 0;
  }
}
