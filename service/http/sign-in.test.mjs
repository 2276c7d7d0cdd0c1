import assert from 'node:assert/strict';
import { createHook } from 'node:async_hooks';
import { readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';

import { DERIVATIONS_AT_ONCE, passwordWork as passwordLine } from '../store/passwords.mjs';
import { FREE_ATTEMPTS } from './sign-in-throttle.mjs';
import { DESKTOP_TOKEN, send, startTestServer, TestClient } from './test-support.mjs';

let service;
afterEach(async () => { await service?.close(); service = undefined; });

/** Runs `request`; answers its status and how many password derivations (scrypt) it took. */
async function passwordWork(request) {
  let derivations = 0;
  const hook = createHook({ init(id, type) { if (type === 'SCRYPTREQUEST') derivations += 1; } }).enable();
  try {
    return { answer: await request(), derivations };
  } finally {
    hook.disable();
  }
}

/** Puts a wall clock (Date.now) that the test steps in place of the real one until the test ends. */
function steppableWallClock(t) {
  const RealDate = Date;
  let offset = 0;
  globalThis.Date = class extends RealDate {
    static now() { return RealDate.now() + offset; }
  };
  t.after(() => { globalThis.Date = RealDate; });
  return (by) => { offset += by; };
}

const OWNER = { name: '林', username: 'lin_01', password: 'correct horse battery', owner: true };

describe('desktop sign-in', () => {
  test('the token from the data directory opens a session; anything else does not', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] } });
    const cases = [
      { headers: { 'X-Tarnwey-Desktop-Token': 'wrong' }, status: 401 },
      { headers: { 'X-Tarnwey-Desktop-Token': '' }, status: 401 },
      { headers: {}, status: 401 },
      { headers: { 'X-Tarnwey-Desktop-Token': ` ${DESKTOP_TOKEN}x` }, status: 401 },
    ];
    for (const { headers, status } of cases) {
      const client = new TestClient(service.port);
      const reply = await client.api('/auth/desktop', {}, { headers });
      assert.equal(reply.status, status);
      assert.equal(typeof reply.json.error, 'string');
      assert.equal(reply.headers['set-cookie'], undefined);
    }
    const client = new TestClient(service.port);
    const reply = await client.signInDesktop();
    assert.equal(reply.status, 200);
    const cookie = reply.headers['set-cookie'][0];
    assert.match(cookie, new RegExp(`^tarnwey_session_${service.port}=[A-Za-z0-9_-]{43}; `));
    assert.match(cookie, /HttpOnly/);
    assert.match(cookie, /SameSite=Strict/);
    assert.deepEqual(reply.json.user, { id: reply.json.user.id, owner: true, name: '林' });
  });

  test('an empty or missing token file admits nobody', async () => {
    service = await startTestServer({ token: '' });
    assert.equal((await new TestClient(service.port).api('/auth/desktop', {}, { headers: { 'X-Tarnwey-Desktop-Token': '' } })).status, 401);
    rmSync(join(service.dataDir, 'desktop-auth-token.txt'));
    const reply = await new TestClient(service.port).signInDesktop();
    assert.equal(reply.status, 503);
    assert.equal(reply.headers['set-cookie'], undefined);
  });

  test('a workspace without an owner gets one for this computer', async () => {
    service = await startTestServer({ scenario: { seed: 'empty' } });
    const client = new TestClient(service.port);
    assert.equal((await client.api('/auth/state')).json.setupRequired, true);
    const reply = await client.signInDesktop();
    assert.equal(reply.json.user.owner, true);
    assert.equal((await client.api('/auth/state')).json.setupRequired, false);
  });
});

describe('JSON calls', () => {
  test('need the request mark and a session, and always answer JSON', async () => {
    service = await startTestServer({ scenario: { seed: 'empty' } });
    const marked = { 'X-Tarnwey-Request': '1' };
    const cases = [
      { path: '/api/auth/state', headers: {}, status: 403 },
      { path: '/api/auth/state', headers: { 'X-Tarnwey-Request': 'yes' }, status: 403 },
      { path: '/api/auth/state', headers: marked, status: 200 },
      { path: '/api/bootstrap', headers: marked, status: 401 },
      { path: '/api/bootstrap', headers: { ...marked, Cookie: `tarnwey_session_${service.port}=forged` }, status: 401 },
      { path: '/api/no-such-thing', headers: marked, status: 404 },
      { path: '/api/auth/login', headers: marked, status: 405 },
      { path: '/api', headers: marked, status: 404 },
    ];
    for (const { path, headers, status } of cases) {
      const reply = await send(service.port, { path, headers });
      assert.equal(reply.status, status, path);
      assert.match(reply.headers['content-type'], /^application\/json/, path);
      assert.notEqual(reply.json, undefined, path);
      if (status !== 200) assert.equal(typeof reply.json.error, 'string', path);
    }
  });

  test('the event stream is checked by the cookie alone', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] } });
    const client = new TestClient(service.port);
    const refused = await client.openEvents();
    assert.equal(refused.status, 401);
    await client.signInDesktop();
    const stream = await client.openEvents();
    assert.equal(stream.status, 200);
    assert.equal((await stream.next((entry) => entry.event === 'connected')).event, 'connected');
    stream.close();
  });

  test('the sign-in routes take small bodies only; signed-in writes may be larger', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] } });
    const login = (padding) => new TestClient(service.port).api('/auth/login', { username: 'x', password: 'y', padding: 'p'.repeat(padding) });
    assert.equal((await login(15 * 1024)).status, 401);
    const refused = await login(16 * 1024);
    assert.equal(refused.status, 413);
    assert.equal(refused.headers['set-cookie'], undefined);
    const client = new TestClient(service.port);
    await client.signInDesktop();
    assert.equal((await client.api('/ui/drafts', { value: 'd'.repeat(64 * 1024) })).status, 200);
  });

  test('a body that is not JSON is refused', async () => {
    service = await startTestServer();
    const reply = await send(service.port, {
      method: 'POST', path: '/api/auth/login', body: '{"username":', headers: { 'X-Tarnwey-Request': '1' },
    });
    assert.equal(reply.status, 400);
    assert.equal(typeof reply.json.error, 'string');
  });
});

describe('browser sign-in', () => {
  const form = (overrides = {}) => ({ code: 'SETUP-CODE', name: '  小林 ', username: 'lin_01', password: 'a'.repeat(12), ...overrides });

  test('the first set-up needs the code from the data directory and makes the owner', async () => {
    service = await startTestServer({ scenario: { seed: 'empty' } });
    const code = readFileSync(join(service.dataDir, 'setup-code.txt'), 'utf8').trim();
    assert.ok(code.length >= 12);
    assert.equal(statSync(join(service.dataDir, 'setup-code.txt')).mode & 0o777, 0o600);
    const client = new TestClient(service.port);
    assert.equal((await client.api('/auth/setup', form({ code: 'wrong' }))).status, 403);
    const reply = await client.api('/auth/setup', form({ code }));
    assert.equal(reply.status, 200);
    assert.deepEqual({ owner: reply.json.user.owner, name: reply.json.user.name }, { owner: true, name: '小林' });
    assert.equal((await client.api('/bootstrap')).status, 200);
    assert.throws(() => statSync(join(service.dataDir, 'setup-code.txt')));
    const again = await new TestClient(service.port).api('/auth/setup', form({ code, username: 'other' }));
    assert.equal(again.status, 409);
  });

  test('the form rules are enforced by the service too', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', setupCode: 'SETUP-CODE' } });
    const cases = [
      form({ username: 'ab' }),
      form({ username: 'Abc' }),
      form({ username: 'a'.repeat(31) }),
      form({ username: 'lin 01' }),
      form({ password: 'a'.repeat(11) }),
      form({ password: 'a'.repeat(129) }),
      form({ name: '   ' }),
      form({ name: 'n'.repeat(41) }),
      form({ password: 12345678901234 }),
      { code: 'SETUP-CODE', username: 'lin_01', password: 'a'.repeat(12) },
    ];
    for (const body of cases) {
      const reply = await new TestClient(service.port).api('/auth/setup', body);
      assert.equal(reply.status, 400, JSON.stringify(body));
      assert.equal(reply.headers['set-cookie'], undefined);
    }
    assert.equal((await new TestClient(service.port).api('/auth/setup', form({ username: 'a-_9' }))).status, 200);
  });

  test('login checks the password, which is stored only as a digest', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] } });
    const stored = readFileSync(join(service.dataDir, 'accounts.json'), 'utf8');
    assert.ok(!stored.includes(OWNER.password));
    assert.equal(statSync(join(service.dataDir, 'accounts.json')).mode & 0o777, 0o600);
    const cases = [
      [{ username: 'lin_01', password: 'wrong password!' }, 401],
      [{ username: 'nobody', password: OWNER.password }, 401],
      [{ username: 'lin_01', password: OWNER.password }, 200],
    ];
    for (const [body, status] of cases) {
      const client = new TestClient(service.port);
      const reply = await client.api('/auth/login', body);
      assert.equal(reply.status, status, JSON.stringify(body));
      assert.equal((await client.api('/bootstrap')).status === 200, status === 200);
    }
  });

  test('password guesses back off per account name, doubling, and a success forgets them', async () => {
    let now = 1_000_000;
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] }, signInClock: () => now });
    const login = (username, password) => new TestClient(service.port).api('/auth/login', { username, password });
    for (let attempt = 1; attempt <= 5; attempt += 1) assert.equal((await login('lin_01', 'wrong password!')).status, 401, `attempt ${attempt}`);
    // Locked: even the right password is refused without being looked at, in the service's error shape.
    const locked = await login('lin_01', OWNER.password);
    assert.equal(locked.status, 429);
    assert.deepEqual(locked.json, { error: '登录尝试过于频繁，请稍后再试' });
    assert.equal(locked.headers['retry-after'], '1');
    assert.equal(locked.headers['set-cookie'], undefined);
    // Another name, known or not, is not held back by this one.
    assert.equal((await login('nobody', 'wrong password!')).status, 401);
    now += 1_000;
    assert.equal((await login('LIN_01', 'wrong password!')).status, 401);
    assert.equal((await login('lin_01', OWNER.password)).headers['retry-after'], '2');
    now += 2_000;
    assert.equal((await login('lin_01', OWNER.password)).status, 200);
    // The success forgot the failures: five free attempts again.
    for (let attempt = 1; attempt <= 5; attempt += 1) assert.equal((await login('lin_01', 'wrong password!')).status, 401, `again ${attempt}`);
    assert.equal((await login('lin_01', OWNER.password)).status, 429);
  });

  test('guesses beside made-up names stay what the name alone allows; a member who never failed signs in during a flood', async () => {
    let now = 1_000_000;
    const member = { name: '梅', username: 'mei_02', password: 'another horse battery' };
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER, member] }, signInClock: () => now, signInPlaces: 4 });
    const login = async (username, password = 'wrong password!') => (await new TestClient(service.port).api('/auth/login', { username, password })).status;
    const fill = async (prefix) => {
      for (let index = 0; index < 4; index += 1) for (let attempt = 0; attempt < 5; attempt += 1) await login(`${prefix}-${index}`);
    };
    // Every place taken by a name with five attempts, whose lock then runs out.
    await fill('five');
    now += 1_000;
    const atTheName = [];
    for (let cycle = 0; cycle < 20; cycle += 1) {
      for (let guess = 0; guess < 4; guess += 1) atTheName.push(await login('lin_01'));
      await login(`made-up-${cycle}`);
    }
    assert.deepEqual(atTheName, [...Array(5).fill(401), ...Array(75).fill(429)]);
    assert.equal(await login('lin_01', OWNER.password), 429);
    // Every place locked; names without one are refused as wrong passwords, never held up.
    await fill('locked');
    assert.equal(await login('someone-new'), 401);
    assert.equal(await login('mei_02', member.password), 200);
  });

  test('after a flood of made-up names, six guesses at a member\'s name and six at a made-up one answer alike, for the same work', async () => {
    const member = { name: '梅', username: 'mei_02', password: 'another horse battery' };
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER, member] }, signInClock: () => 1_000_000, signInPlaces: 4 });
    const login = (username) => new TestClient(service.port).api('/auth/login', { username, password: 'wrong password!' });
    // Every place taken by a locked made-up name, and more made-up names than there are free
    // attempts beside them.
    for (let index = 0; index < 4; index += 1) {
      for (let attempt = 0; attempt <= FREE_ATTEMPTS; attempt += 1) await login(`flood-${index}`);
    }
    for (let index = 4; index <= 4 + FREE_ATTEMPTS; index += 1) await login(`flood-${index}`);
    const answers = async (username) => {
      const seen = [];
      for (let attempt = 0; attempt <= FREE_ATTEMPTS; attempt += 1) {
        const { answer, derivations } = await passwordWork(() => login(username));
        seen.push({ status: answer.status, body: answer.json, retryAfter: answer.headers['retry-after'], derivations });
      }
      return seen;
    };
    const atTheMember = await answers('mei_02');
    assert.deepEqual(atTheMember.map((each) => [each.status, each.derivations]), [...Array(FREE_ATTEMPTS).fill([401, 1]), [429, 0]]);
    assert.deepEqual(await answers('made-up'), atTheMember);
  });

  test('a step of the wall clock, back or forward, moves no lock', async (t) => {
    const HOUR = 60 * 60 * 1000;
    const step = steppableWallClock(t);
    for (const { name, by } of [{ name: 'back an hour', by: -HOUR }, { name: 'forward a day', by: 24 * HOUR }]) {
      // The service's own back-off clock: a fresh service for each step.
      service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] } });
      const login = () => new TestClient(service.port).api('/auth/login', { username: 'lin_01', password: 'wrong password!' });
      for (let attempt = 0; attempt < FREE_ATTEMPTS; attempt += 1) assert.equal((await login()).status, 401, name);
      assert.equal((await login()).headers['retry-after'], '1', name);
      step(by);
      const replies = await Promise.all(Array.from({ length: FREE_ATTEMPTS }, login));
      // Real time runs on meanwhile, so the lock of a second may run out and the next, of two,
      // begin; a step would have turned it into an hour's lock, or given back the free attempts.
      const checked = replies.filter((reply) => reply.status === 401).length;
      const waits = replies.filter((reply) => reply.status === 429).map((reply) => Number(reply.headers['retry-after']));
      assert.ok(checked < FREE_ATTEMPTS, `${name}: the free attempts came back`);
      assert.ok(waits.every((wait) => wait <= 60), `${name}: waits of ${waits} s`);
      await service.close();
      service = undefined;
    }
  });

  test('parallel guesses are counted before any of them is checked', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] }, signInClock: () => 1_000_000 });
    const replies = await Promise.all(Array.from({ length: 12 }, () =>
      new TestClient(service.port).api('/auth/login', { username: 'lin_01', password: 'wrong password!' })));
    assert.deepEqual(replies.map((reply) => reply.status).sort(), [...Array(5).fill(401), ...Array(7).fill(429)]);
  });

  test('password checks run a few at a time, however many sign-ins arrive; the owner is never told a right password is wrong', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] }, signInClock: () => 1_000_000 });
    const login = (username, password = 'wrong password!') => new TestClient(service.port).api('/auth/login', { username, password });
    const running = new Set();
    let derivations = 0;
    let most = 0;
    const hook = createHook({
      init(id, type) {
        if (type !== 'SCRYPTREQUEST') return;
        derivations += 1;
        running.add(id);
        most = Math.max(most, running.size);
      },
      before(id) { running.delete(id); },
    }).enable();
    let replies;
    try {
      replies = await Promise.all(Array.from({ length: 32 }, (_, index) => (index % 8 === 4 ? login('lin_01', OWNER.password) : login(`flood-${index}`))));
    } finally {
      hook.disable();
    }
    assert.ok(derivations > 0 && most <= DERIVATIONS_AT_ONCE, `${most} at once`);
    const statuses = replies.map((reply) => reply.status);
    assert.equal(statuses.filter((status) => status !== 429).length, derivations, 'a refused sign-in costs no derivation');
    assert.ok(statuses.filter((status, index) => index % 8 === 4).every((status) => status === 200 || status === 429), `${statuses}`);
  });

  test('a sign-in whose turn to be checked does not come in time is refused and not counted, whatever its name', async (t) => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER] }, signInClock: () => 1_000_000 });
    const login = (username) => new TestClient(service.port).api('/auth/login', { username, password: 'wrong password!' });
    const patience = passwordLine.patienceMs;
    passwordLine.patienceMs = 50;
    t.after(() => { passwordLine.patienceMs = patience; });
    const held = await Promise.all(Array.from({ length: DERIVATIONS_AT_ONCE }, () => passwordLine.turn()));
    try {
      const refused = await Promise.all(['lin_01', 'made-up'].flatMap((username) => Array.from({ length: FREE_ATTEMPTS + 1 }, () => passwordWork(() => login(username)))));
      for (const { answer, derivations } of refused) {
        assert.deepEqual([answer.status, answer.json, answer.headers['retry-after'], derivations], [429, { error: '登录尝试过于频繁，请稍后再试' }, '1', 0]);
      }
    } finally {
      for (const turn of held) turn.drop();
    }
    for (const username of ['lin_01', 'made-up']) {
      const statuses = [];
      for (let attempt = 0; attempt <= FREE_ATTEMPTS; attempt += 1) statuses.push((await login(username)).status);
      assert.deepEqual(statuses, [...Array(FREE_ATTEMPTS).fill(401), 429], username);
    }
  });

  test('an invitation admits one member, once, until it expires', async () => {
    service = await startTestServer({
      scenario: {
        seed: 'empty',
        users: [OWNER],
        invitations: [{ code: 'INVITE-1' }, { code: 'OLD', expiresAt: '2000-01-01T00:00:00.000Z' }],
      },
    });
    const join1 = form({ code: 'INVITE-1', username: 'mei' });
    assert.equal((await new TestClient(service.port).api('/auth/join', form({ code: 'OLD', username: 'mei' }))).status, 403);
    assert.equal((await new TestClient(service.port).api('/auth/join', form({ code: 'INVITE-1', username: 'lin_01' }))).status, 409);
    const reply = await new TestClient(service.port).api('/auth/join', join1);
    assert.equal(reply.status, 200);
    assert.equal(reply.json.user.owner, false);
    assert.equal((await new TestClient(service.port).api('/auth/join', form({ code: 'INVITE-1', username: 'mei2' }))).status, 403);
    assert.ok(!readFileSync(join(service.dataDir, 'accounts.json'), 'utf8').includes('INVITE-1'));
  });
});

describe('sessions', () => {
  test('a session ends when the test control expires it, and its stream closes', async () => {
    service = await startTestServer({ scenario: { seed: 'empty', users: [OWNER], testControl: true } });
    const client = new TestClient(service.port);
    await client.signInDesktop();
    const stream = await client.openEvents();
    const control = new TestClient(service.port);
    assert.equal((await control.api('/test/expire-sessions', {})).status, 200);
    await assert.rejects(stream.next((entry) => entry.event === 'never'));
    assert.equal((await client.api('/bootstrap')).status, 401);
  });

  test('the test control does not exist unless the scenario asks for it', async () => {
    service = await startTestServer();
    writeFileSync(join(service.dataDir, 'unused'), '');
    assert.equal((await new TestClient(service.port).api('/test/expire-sessions', {})).status, 404);
  });
});
