// Passwords are kept only as scrypt digests with a random salt per account.
//
// A derivation runs on the process's thread pool, which file reads and every other asynchronous
// file or crypto call share. However many sign-ins arrive, at most DERIVATIONS_AT_ONCE run; the
// rest wait in `passwordWork` in the order they came. A sign-in waits its turn there before its
// check starts, and is refused when its turn has not come within the line's patience; every other
// derivation (set-up, joining, seeding) waits as long as the line is.
import { randomBytes, scrypt, timingSafeEqual } from 'node:crypto';

import { WorkLine } from './work-line.mjs';

const DEFAULTS = { N: 16384, r: 8, p: 1, keyLength: 64 };
// Two of the pool's four threads: file reads and the rest keep the other two.
export const DERIVATIONS_AT_ONCE = 2;
// About as long as a person waits for a sign-in; the waiting places only bound the memory.
const SIGN_IN_PATIENCE_MS = 2_000;
const SIGN_INS_WAITING = 256;

/** The thread pool's share for passwords: one line for the whole process, as the pool is one. */
export const passwordWork = new WorkLine({ running: DERIVATIONS_AT_ONCE, waiting: SIGN_INS_WAITING, patienceMs: SIGN_IN_PATIENCE_MS });

async function derive(password, salt, { N, r, p, keyLength }, turn) {
  const held = turn ?? await passwordWork.turn({ patient: true });
  return held.run(() => new Promise((resolve, reject) => {
    scrypt(password.normalize('NFC'), salt, keyLength, { N, r, p, maxmem: 64 * 1024 * 1024 }, (error, key) => {
      if (error) reject(error);
      else resolve(key);
    });
  }));
}

export async function hashPassword(password, parameters = DEFAULTS) {
  const salt = randomBytes(16);
  const key = await derive(password, salt, parameters);
  return {
    algorithm: 'scrypt',
    N: parameters.N,
    r: parameters.r,
    p: parameters.p,
    salt: salt.toString('base64'),
    hash: key.toString('base64'),
  };
}

/** `turn`: the sign-in's turn in `passwordWork`, already come; without one, the check waits for its turn. */
export async function verifyPassword(password, record, turn) {
  if (typeof password !== 'string' || !record || record.algorithm !== 'scrypt') return false;
  const expected = Buffer.from(String(record.hash), 'base64');
  if (expected.length === 0) return false;
  const key = await derive(password, Buffer.from(String(record.salt), 'base64'), {
    N: record.N, r: record.r, p: record.p, keyLength: expected.length,
  }, turn);
  return timingSafeEqual(key, expected);
}

/** A verification that costs the same as a real one, for unknown user names. */
export async function spendVerification(password, turn) {
  await derive(typeof password === 'string' ? password : '', Buffer.alloc(16), DEFAULTS, turn);
  return false;
}
