// Passwords are kept only as scrypt digests with a random salt per account.
import { randomBytes, scrypt, timingSafeEqual } from 'node:crypto';

const DEFAULTS = { N: 16384, r: 8, p: 1, keyLength: 64 };

function derive(password, salt, { N, r, p, keyLength }) {
  return new Promise((resolve, reject) => {
    scrypt(password.normalize('NFC'), salt, keyLength, { N, r, p, maxmem: 64 * 1024 * 1024 }, (error, key) => {
      if (error) reject(error);
      else resolve(key);
    });
  });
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

export async function verifyPassword(password, record) {
  if (typeof password !== 'string' || !record || record.algorithm !== 'scrypt') return false;
  const expected = Buffer.from(String(record.hash), 'base64');
  if (expected.length === 0) return false;
  const key = await derive(password, Buffer.from(String(record.salt), 'base64'), {
    N: record.N, r: record.r, p: record.p, keyLength: expected.length,
  });
  return timingSafeEqual(key, expected);
}

/** A verification that costs the same as a real one, for unknown user names. */
export async function spendVerification(password) {
  await derive(typeof password === 'string' ? password : '', Buffer.alloc(16), DEFAULTS);
  return false;
}
