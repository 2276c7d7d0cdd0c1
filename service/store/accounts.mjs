// The workspace's people: the owner made by the one-time set-up, members who joined with an
// invitation, and their password digests. Kept apart from the workspace records in
// "accounts.json" (mode 0600) because it holds the digests.
import { createHash, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { hashPassword, spendVerification, verifyPassword } from './passwords.mjs';
import { readJsonRecordOrSetAside, writeJsonAtomically } from './json-file.mjs';

export const ACCOUNTS_FILE = 'accounts.json';
export const SETUP_CODE_FILE = 'setup-code.txt';
export const INVITATION_LIFETIME_MS = 24 * 60 * 60 * 1000;

const USERNAME = /^[a-z0-9_-]{3,30}$/;

export class AccountError extends Error {
  constructor(kind) {
    super(kind);
    this.kind = kind;
  }
}

function digest(text) {
  return createHash('sha256').update(String(text), 'utf8').digest();
}

function sameSecret(given, expected) {
  return typeof given === 'string' && timingSafeEqual(digest(given), digest(expected));
}

/** The fields the set-up, join and login forms send, checked as the forms check them. */
export function validateAccountFields({ name, username, password }, { withName }) {
  if (withName) {
    const trimmed = typeof name === 'string' ? name.trim() : '';
    if (trimmed.length === 0 || trimmed.length > 40) return 'nameInvalid';
  }
  if (typeof username !== 'string' || !USERNAME.test(username)) return 'usernameInvalid';
  if (typeof password !== 'string' || password.length < 12 || password.length > 128) return 'passwordInvalid';
  return null;
}

export function publicUser(user) {
  return { id: user.id, owner: user.owner === true, name: user.name };
}

export class Accounts {
  /**
   * @param {string} dataDir
   * @param {{ now?: () => number, setupCode?: string, warn?: (line: string) => void }} options
   */
  constructor(dataDir, { now = Date.now, setupCode, warn } = {}) {
    this.dataDir = dataDir;
    this.path = join(dataDir, ACCOUNTS_FILE);
    this.now = now;
    this.fixedSetupCode = typeof setupCode === 'string' && setupCode !== '' ? setupCode : undefined;
    // A damaged file is kept aside and the workspace asks for its set-up again.
    this.record = readJsonRecordOrSetAside(this.path, { now, warn }).record ?? { users: [], invitations: [] };
    if (!Array.isArray(this.record.users)) this.record.users = [];
    if (!Array.isArray(this.record.invitations)) this.record.invitations = [];
  }

  save() {
    writeJsonAtomically(this.path, this.record, { mode: 0o600 });
  }

  users() {
    return this.record.users;
  }

  findUser(id) {
    return this.record.users.find((user) => user.id === id);
  }

  owner() {
    return this.record.users.find((user) => user.owner === true);
  }

  setupRequired() {
    return this.owner() === undefined;
  }

  /** Adds accounts given in clear (seeding, test scenarios); their passwords are hashed here. */
  async addSeedUsers(seedUsers) {
    for (const seed of seedUsers) {
      if (seed.username && this.record.users.some((user) => user.username === seed.username)) continue;
      this.record.users.push({
        id: seed.id ?? randomUUID(),
        name: seed.name,
        username: seed.username ?? null,
        owner: seed.owner === true,
        password: typeof seed.password === 'string' ? await hashPassword(seed.password) : null,
        createdAt: new Date(this.now()).toISOString(),
      });
    }
    this.save();
  }

  /** Adds invitations given in clear; only their digests are stored. */
  addInvitations(invitations) {
    for (const invitation of invitations) {
      if (typeof invitation?.code !== 'string' || invitation.code === '') continue;
      this.record.invitations.push({
        codeDigest: digest(invitation.code).toString('hex'),
        expiresAt: invitation.expiresAt ?? new Date(this.now() + INVITATION_LIFETIME_MS).toISOString(),
        usedBy: null,
      });
    }
    this.save();
  }

  /**
   * While the workspace has no owner, the set-up code lives in "setup-code.txt" for the person at
   * this computer to read; it is made once and kept until the set-up succeeds.
   */
  ensureSetupCode() {
    const path = join(this.dataDir, SETUP_CODE_FILE);
    if (!this.setupRequired()) {
      rmSync(path, { force: true });
      return undefined;
    }
    if (this.fixedSetupCode !== undefined) {
      writeFileSync(path, `${this.fixedSetupCode}\n`, { mode: 0o600 });
      return this.fixedSetupCode;
    }
    try {
      const existing = readFileSync(path, 'utf8').trim();
      if (existing !== '') return existing;
    } catch {
      // Made below.
    }
    const code = randomBytes(9).toString('base64url');
    writeFileSync(path, `${code}\n`, { mode: 0o600 });
    return code;
  }

  async setup({ code, name, username, password }) {
    if (!this.setupRequired()) throw new AccountError('setupDone');
    const expected = this.ensureSetupCode();
    if (!sameSecret(code, expected)) throw new AccountError('setupCodeWrong');
    const invalid = validateAccountFields({ name, username, password }, { withName: true });
    if (invalid) throw new AccountError(invalid);
    const digestRecord = await hashPassword(password);
    // Another set-up may have finished while the digest was computed.
    if (!this.setupRequired()) throw new AccountError('setupDone');
    const user = this.#newUser({ name, username, owner: true, password: digestRecord });
    this.save();
    this.ensureSetupCode();
    return user;
  }

  async join({ code, name, username, password }) {
    const invalid = validateAccountFields({ name, username, password }, { withName: true });
    if (invalid) throw new AccountError(invalid);
    const invitation = this.#openInvitation(code);
    if (!invitation) throw new AccountError('invitationInvalid');
    if (this.hasUsername(username)) throw new AccountError('usernameTaken');
    const digestRecord = await hashPassword(password);
    if (invitation.usedBy !== null || !this.#openInvitation(code)) throw new AccountError('invitationInvalid');
    if (this.hasUsername(username)) throw new AccountError('usernameTaken');
    const user = this.#newUser({ name, username, owner: false, password: digestRecord });
    invitation.usedBy = user.id;
    this.save();
    return user;
  }

  /** `turn`: the sign-in's turn for its password check (see passwords.mjs). */
  async login({ username, password }, turn) {
    const user = typeof username === 'string'
      ? this.record.users.find((candidate) => candidate.username === username && candidate.password)
      : undefined;
    // A name that belongs to no account is refused exactly as a wrong password is: after the
    // same work, with the same error.
    if (!user) {
      await spendVerification(password, turn);
      throw new AccountError('wrongCredentials');
    }
    if (!(await verifyPassword(password, user.password, turn))) throw new AccountError('wrongCredentials');
    return user;
  }

  /** The desktop signs in as the owner; a workspace without one gets an owner for this computer. */
  desktopUser(defaultName) {
    const owner = this.owner();
    if (owner) return owner;
    const user = this.#newUser({ name: defaultName, username: null, owner: true, password: null });
    this.save();
    this.ensureSetupCode();
    return user;
  }

  hasUsername(username) {
    return this.record.users.some((user) => user.username === username);
  }

  #openInvitation(code) {
    if (typeof code !== 'string' || code === '') return undefined;
    const wanted = digest(code);
    const nowText = new Date(this.now()).toISOString();
    return this.record.invitations.find((invitation) =>
      invitation.usedBy === null
      && invitation.expiresAt > nowText
      && timingSafeEqual(Buffer.from(invitation.codeDigest, 'hex'), wanted));
  }

  #newUser({ name, username, owner, password }) {
    const user = {
      id: randomUUID(),
      name: name.trim(),
      username,
      owner,
      password,
      createdAt: new Date(this.now()).toISOString(),
    };
    this.record.users.push(user);
    return user;
  }
}
