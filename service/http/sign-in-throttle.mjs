// Password sign-in back-off, per account name: every service on this computer is reached from the
// loopback address, so the name tried is what tells one guesser from another. Each attempt counts
// when it starts (parallel guesses cannot slip through before the first one fails); after the free
// attempts, each further one locks the name for twice as long as the one before, up to a ceiling.
// A success forgets the name.
//
// What a name may try depends on its own history alone, whatever else the table holds:
// - A name's attempts drain away one for every DRAIN_MS of quiet after its lock has run out (no
//   faster than the longest lock lets a guesser try anyway), and a name is forgotten only once
//   nothing is left to drain, so attempts under other names never give back the ones it used.
// - The names of accounts always have a place: they are what a guesser is after and what the owner
//   signs in with, and there are only as many as the workspace has members. Other names take one
//   of a bounded number of places. A name that finds every place holding attempts cannot be an
//   account at that moment: nothing is kept for it, and it is refused exactly as a wrong password
//   is, after the same work, so the answer never tells a made-up name from a member's. A flood
//   of made-up names therefore holds up no account that has not failed.
// - Locks and their drain follow a monotonic clock: a step of the wall clock neither stretches a
//   lock nor drains the attempts behind one.

export const FREE_ATTEMPTS = 5;
export const FIRST_LOCK_MS = 1_000;
export const LONGEST_LOCK_MS = 15 * 60 * 1000;
export const DRAIN_MS = LONGEST_LOCK_MS;
export const REMEMBERED_NAMES = 1_000;

function freshRecord() {
  return { attempts: 0, lockedUntil: 0, quietSince: 0 };
}

/** Takes off the attempts that the quiet time since the last attempt or lock has drained. */
function settle(record, now) {
  const since = Math.max(record.lockedUntil, record.quietSince);
  const drained = Math.floor((now - since) / DRAIN_MS);
  if (drained > 0 && record.attempts > 0) {
    record.attempts = Math.max(0, record.attempts - drained);
    record.quietSince = since + drained * DRAIN_MS;
  }
  return record;
}

/** Counts an attempt on `record`; answers the milliseconds to wait when it is locked, else 0. */
function countAttempt(record, now) {
  settle(record, now);
  const wait = record.lockedUntil - now;
  if (wait > 0) return wait;
  record.attempts += 1;
  record.quietSince = now;
  if (record.attempts >= FREE_ATTEMPTS) {
    record.lockedUntil = now + Math.min(FIRST_LOCK_MS * 2 ** (record.attempts - FREE_ATTEMPTS), LONGEST_LOCK_MS);
  }
  return 0;
}

/** Milliseconds on a clock that only moves forward, whatever is done to the wall clock. */
export function monotonicNow() {
  return performance.now();
}

export class SignInThrottle {
  /**
   * @param {{ isAccount: (name: string) => boolean, now?: () => number, capacity?: number }} options
   *   isAccount: whether a (lower-case) name belongs to an account that signs in with a password;
   *   now: a monotonic clock in milliseconds; capacity: the places for names that belong to no account.
   */
  constructor({ isAccount, now = monotonicNow, capacity = REMEMBERED_NAMES }) {
    this.isAccount = isAccount;
    this.now = now;
    this.capacity = capacity;
    this.byName = new Map();
  }

  /**
   * Counts an attempt for `name`; answers the milliseconds to wait when the name is locked, and the
   * password is then not looked at; else 0. Answers null, keeping nothing, for a name without a
   * place: it belongs to no account, and the caller refuses it as it refuses a wrong password.
   */
  begin(name) {
    const key = String(name).toLowerCase();
    const now = this.now();
    let record = this.byName.get(key);
    if (!record) {
      if (!this.isAccount(key) && !this.#hasRoom(now)) return null;
      record = freshRecord();
      this.byName.set(key, record);
    }
    return countAttempt(record, now);
  }

  succeeded(name) {
    this.byName.delete(String(name).toLowerCase());
  }

  /** Forgets the names whose attempts have drained when the places are full; answers whether one is free. */
  #hasRoom(now) {
    if (this.byName.size < this.capacity) return true;
    for (const [key, record] of this.byName) {
      if (settle(record, now).attempts === 0 && record.lockedUntil <= now) this.byName.delete(key);
    }
    return this.byName.size < this.capacity;
  }
}
