// Sign-in: the desktop's token, the browser's login, the one-time set-up and joining with an
// invitation. Each success opens a session and answers its cookie.
import { createHash, timingSafeEqual } from 'node:crypto';
import { closeSync, fstatSync, openSync, readSync, constants } from 'node:fs';
import { join } from 'node:path';

import { AccountError, publicUser } from '../store/accounts.mjs';
import { passwordWork } from '../store/passwords.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

export const DESKTOP_TOKEN_FILE = 'desktop-auth-token.txt';
const TOKEN_FILE_LIMIT = 4096;
const DESKTOP_OWNER_NAME = '本机用户';
// When a sign-in's turn to be checked did not come: the sign-ins ahead are done by then.
const BUSY_RETRY_MS = 1_000;

const ACCOUNT_FAILURES = {
  wrongCredentials: 401,
  setupDone: 409,
  setupCodeWrong: 403,
  invitationInvalid: 403,
  usernameTaken: 409,
  usernameInvalid: 400,
  passwordInvalid: 400,
  nameInvalid: 400,
};

/** The token the service process wrote for the desktop, trimmed; undefined when unreadable. */
export function readDesktopToken(dataDir) {
  let descriptor;
  try {
    descriptor = openSync(join(dataDir, DESKTOP_TOKEN_FILE), constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
    const info = fstatSync(descriptor);
    if (!info.isFile() || info.size > TOKEN_FILE_LIMIT) return undefined;
    const buffer = Buffer.alloc(TOKEN_FILE_LIMIT);
    const length = readSync(descriptor, buffer, 0, TOKEN_FILE_LIMIT, 0);
    return buffer.subarray(0, length).toString('utf8').trim();
  } catch {
    return undefined;
  } finally {
    if (descriptor !== undefined) closeSync(descriptor);
  }
}

/** Compares a presented token with the expected one in constant time. */
export function tokensMatch(given, expected) {
  if (typeof given !== 'string' || given === '' || !expected) return false;
  const digest = (text) => createHash('sha256').update(text, 'utf8').digest();
  return timingSafeEqual(digest(given), digest(expected));
}

function accountFailure(error) {
  if (error instanceof AccountError && ACCOUNT_FAILURES[error.kind]) {
    return new HttpError(ACCOUNT_FAILURES[error.kind], texts[error.kind]);
  }
  return error;
}

function textFields(body, names) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(400, texts.invalidBody);
  const fields = {};
  for (const name of names) {
    if (typeof body[name] !== 'string') throw new HttpError(400, texts.invalidBody);
    fields[name] = body[name];
  }
  return fields;
}

function signIn(context, user, options) {
  context.headers['Set-Cookie'] = context.app.sessions.open(user.id, options);
  return { user: publicUser(user) };
}

export function addAuthRoutes(router) {
  router.add('POST', '/auth/desktop', (context) => {
    const { app, request } = context;
    const expected = readDesktopToken(app.dataDir);
    if (expected === undefined) throw new HttpError(503, texts.desktopTokenUnavailable);
    if (!tokensMatch(request.headers['x-tarnwey-desktop-token'], expected)) {
      throw new HttpError(401, texts.desktopTokenRefused);
    }
    return signIn(context, app.accounts.desktopUser(DESKTOP_OWNER_NAME), { desktop: true });
  }, { signedIn: false });

  router.add('GET', '/auth/state', ({ app }) => ({ setupRequired: app.accounts.setupRequired() }), { signedIn: false });

  router.add('POST', '/auth/login', async (context) => {
    const fields = textFields(context.body, ['username', 'password']);
    const { accounts, signInThrottle } = context.app;
    const refuse = (wait) => {
      context.response.setHeader('Retry-After', String(Math.ceil(wait / 1000)));
      return new HttpError(429, texts.signInThrottled);
    };
    const locked = signInThrottle.lockedFor(fields.username);
    if (locked > 0) throw refuse(locked);
    // Every sign-in, whatever its name, waits its turn in one line for password checks. One
    // whose turn does not come in time is refused before it counts, so a flood of guesses
    // neither costs a person an attempt nor tells them that a right password is wrong.
    const turn = await passwordWork.turn();
    if (!turn) throw refuse(BUSY_RETRY_MS);
    try {
      const wait = signInThrottle.begin(fields.username);
      if (wait > 0) throw refuse(wait);
      const user = await accounts.login(fields, turn);
      signInThrottle.succeeded(fields.username);
      return signIn(context, user);
    } catch (error) {
      throw accountFailure(error);
    } finally {
      turn.drop();
    }
  }, { signedIn: false });

  for (const mode of ['setup', 'join']) {
    router.add('POST', `/auth/${mode}`, async (context) => {
      const fields = textFields(context.body, ['code', 'name', 'username', 'password']);
      try {
        const user = await context.app.accounts[mode](fields);
        context.app.events.broadcast('update', {});
        return signIn(context, user);
      } catch (error) {
        throw accountFailure(error);
      }
    }, { signedIn: false });
  }
}
