// Password sign-in back-off, per account name: every service on this computer is reached from the
// loopback address, so the name tried is what tells one guesser from another. Each attempt counts
// when its check starts (parallel guesses cannot slip through before the first one fails); after
// the free attempts, each further one locks the name for twice as long as the one before, up to a
// ceiling. A success forgets the name.
//
// What a name may try depends on its own history alone, whatever else the table holds:
// - A name's attempts drain away one for every DRAIN_MS of quiet after its lock has run out (no
//   faster than the longest lock lets a guesser try anyway), and a name is forgotten only once
//   nothing is left to drain, so attempts under other names never give back the ones it used.
// - The names of accounts always have a place: they are what a guesser is after and what the owner
//   signs in with, and there are only as many as the workspace has members. Other names take one
//   of a bounded number of places. A name that finds every place holding attempts cannot be an
//   account at that moment; it is counted in a fixed table of counters instead, at the slot a
//   keyed hash of the name picks (the key is made anew by each process, so nobody can choose
//   names that share a slot). It then locks after as many guesses as a member's name does, and
//   stays in its slot until the slot has drained, so a place that frees up gives it nothing back.
//   Names share a slot only by chance: with n names in the table, about n in NAME_SLOTS. A flood
//   of made-up names therefore holds up no account that has not failed, and six guesses after it
//   answer alike for a member's name and a made-up one.
// - Locks and their drain follow a monotonic clock: a step of the wall clock neither stretches a
//   lock nor drains the attempts behind one.
import { createHmac, randomBytes } from 'node:crypto';

export const FREE_ATTEMPTS = 5;
export const FIRST_LOCK_MS = 1_000;
export const LONGEST_LOCK_MS = 15 * 60 * 1000;
export const DRAIN_MS = LONGEST_LOCK_MS;
export const REMEMBERED_NAMES = 1_000;
export const NAME_SLOTS = 1 << 16;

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

/**
 * Counters for names without a place, fixed in size: one record per slot, kept in typed arrays
 * (attempts, lock end and quiet start), so a flood of any size costs no more memory.
 */
class NameSlots {
  constructor(size) {
    this.size = size;
    this.key = randomBytes(32);
    this.attempts = new Float64Array(size);
    this.lockedUntil = new Float64Array(size);
    this.quietSince = new Float64Array(size);
  }

  slotOf(name) {
    return createHmac('sha256', this.key).update(name, 'utf8').digest().readUInt32BE(0) % this.size;
  }

  /** The slot's record, settled at `now`; hand it back to `store` after a change. */
  read(slot, now) {
    return settle({ attempts: this.attempts[slot], lockedUntil: this.lockedUntil[slot], quietSince: this.quietSince[slot] }, now);
  }

  store(slot, record) {
    this.attempts[slot] = record.attempts;
    this.lockedUntil[slot] = record.lockedUntil;
    this.quietSince[slot] = record.quietSince;
  }
}

function holdsNothing(record, now) {
  return record.attempts === 0 && record.lockedUntil <= now;
}

/** When the record will hold nothing if no attempt comes: its lock over and its attempts drained. */
function emptyAt(record) {
  if (record.attempts === 0) return record.lockedUntil;
  return Math.max(record.lockedUntil, record.quietSince) + record.attempts * DRAIN_MS;
}

export class SignInThrottle {
  /**
   * @param {{ isAccount: (name: string) => boolean, now?: () => number, capacity?: number, slots?: number }} options
   *   isAccount: whether a (lower-case) name belongs to an account that signs in with a password;
   *   now: a monotonic clock in milliseconds; capacity: the places for names that belong to no
   *   account; slots: the counters for the names beyond them.
   */
  constructor({ isAccount, now = monotonicNow, capacity = REMEMBERED_NAMES, slots = NAME_SLOTS }) {
    this.isAccount = isAccount;
    this.now = now;
    this.capacity = capacity;
    this.byName = new Map();
    this.slots = new NameSlots(slots);
    // While the places are full, no place frees before this time: a flood is not met with a
    // sweep of every place for every guess.
    this.fullUntil = 0;
  }

  /** The milliseconds `name` is still locked for, counting nothing; 0 when it may be tried. */
  lockedFor(name) {
    const key = String(name).toLowerCase();
    const now = this.now();
    // The slot is worked out for every name, so that looking one up takes as long for a member's.
    const slot = this.slots.slotOf(key);
    const record = this.byName.get(key) ?? (this.isAccount(key) ? freshRecord() : this.slots.read(slot, now));
    return Math.max(0, record.lockedUntil - now);
  }

  /**
   * Counts an attempt for `name`; answers the milliseconds to wait when the name is locked, and the
   * password is then not looked at; else 0.
   */
  begin(name) {
    const key = String(name).toLowerCase();
    const now = this.now();
    const slot = this.slots.slotOf(key);
    const placed = this.byName.get(key);
    if (placed) return countAttempt(placed, now);
    if (this.isAccount(key)) return this.#place(key, now);
    const counted = this.slots.read(slot, now);
    if (holdsNothing(counted, now) && this.#hasRoom(now)) return this.#place(key, now);
    const wait = countAttempt(counted, now);
    this.slots.store(slot, counted);
    return wait;
  }

  succeeded(name) {
    this.byName.delete(String(name).toLowerCase());
  }

  #place(key, now) {
    const record = freshRecord();
    this.byName.set(key, record);
    this.fullUntil = 0;
    return countAttempt(record, now);
  }

  /** Forgets the names whose attempts have drained when the places are full; answers whether one is free. */
  #hasRoom(now) {
    if (this.byName.size < this.capacity) return true;
    if (now < this.fullUntil) return false;
    // Attempts only ever move a name's empty time later, so the earliest one found holds until a
    // name is placed.
    let next = Infinity;
    for (const [key, record] of this.byName) {
      const empty = emptyAt(settle(record, now));
      if (empty <= now) this.byName.delete(key);
      else next = Math.min(next, empty);
    }
    this.fullUntil = next;
    return this.byName.size < this.capacity;
  }
}
