import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { DRAIN_MS, FIRST_LOCK_MS, FREE_ATTEMPTS, LONGEST_LOCK_MS, REMEMBERED_NAMES, SignInThrottle } from './sign-in-throttle.mjs';

const ACCOUNTS = new Set(['lin_01', 'owner']);
const HOUR = 60 * 60 * 1000;
const REQUEST_MS = 100;

function throttleAt(start = 1_000_000) {
  const clock = { now: start };
  return { clock, throttle: new SignInThrottle({ isAccount: (name) => ACCOUNTS.has(name), now: () => clock.now }) };
}

function guess(throttle, name, times) {
  return Array.from({ length: times }, () => throttle.begin(name));
}

function junk(throttle, count, prefix = 'made-up', times = 1) {
  for (let index = 0; index < count; index += 1) guess(throttle, `${prefix}-${index}`, times);
}

/**
 * Sends one request every REQUEST_MS for an hour, each to the name `nameAt(index)` picks; answers
 * how many attempts at "lin_01" were let through to the password check.
 */
function checkedInAnHour({ clock, throttle }, nameAt) {
  const end = clock.now + HOUR;
  let checked = 0;
  for (let index = 0; clock.now < end; index += 1, clock.now += REQUEST_MS) {
    const name = nameAt(index);
    if (throttle.begin(name) === 0 && name.toLowerCase() === 'lin_01') checked += 1;
  }
  return checked;
}

describe('guesses at one name are what that name alone allows', () => {
  const alone = checkedInAnHour(throttleAt(), () => 'lin_01');
  const attacks = [
    {
      name: 'four guesses at the real name, then one under a new made-up name, beside names of five attempts',
      prepare: (throttle) => junk(throttle, REMEMBERED_NAMES - 1, 'five', FREE_ATTEMPTS),
      nameAt: (index) => (index % 5 === 4 ? `made-up-${index}` : 'lin_01'),
    },
    {
      name: 'the table kept full of locked names',
      prepare: (throttle) => junk(throttle, REMEMBERED_NAMES, 'locked', FREE_ATTEMPTS),
      nameAt: (index) => (index % 2 === 0 ? `flood-${Math.floor(index / (2 * FREE_ATTEMPTS))}` : 'lin_01'),
    },
    {
      name: 'the real name in other letter cases',
      prepare: () => {},
      nameAt: (index) => (index % 2 === 0 ? 'LIN_01' : 'lin_01'),
    },
  ];

  test('plain guessing: the free attempts, then locks that double up to the ceiling', () => {
    // 5 free, ten more through locks of 1 s .. 512 s (about 17 minutes), then one every 15 minutes.
    assert.equal(alone, FREE_ATTEMPTS + 10 + 2);
  });

  for (const attack of attacks) {
    test(attack.name, () => {
      const at = throttleAt();
      attack.prepare(at.throttle);
      assert.ok(checkedInAnHour(at, attack.nameAt) <= alone);
      assert.ok(at.throttle.byName.size <= REMEMBERED_NAMES + ACCOUNTS.size);
    });
  }
});

describe('a table full of other names', () => {
  test('never refuses an account that has not failed', () => {
    const { clock, throttle } = throttleAt();
    junk(throttle, REMEMBERED_NAMES, 'locked', FREE_ATTEMPTS);
    // Two hours of two requests a second, each group of five locking a new name, and the owner
    // signing in once a minute.
    const refused = [];
    for (let second = 0; second < 2 * 60 * 60; second += 1, clock.now += 1_000) {
      junk(throttle, 2, `flood-${Math.floor(second / 5)}-${second % 5}`);
      if (second % 60 === 0) {
        if (throttle.begin('owner') > 0) refused.push(second);
        else throttle.succeeded('owner');
      }
    }
    assert.deepEqual(refused, []);
    assert.ok(throttle.byName.size <= REMEMBERED_NAMES + ACCOUNTS.size);
  });

  test('counts a name of no account that finds no place as a member\'s name is counted, in bounded memory', () => {
    const { clock, throttle } = throttleAt();
    junk(throttle, REMEMBERED_NAMES, 'once');
    const answers = (name) => guess(throttle, name, FREE_ATTEMPTS + 1);
    const member = answers('lin_01');
    assert.deepEqual(member, [...Array(FREE_ATTEMPTS).fill(0), FIRST_LOCK_MS]);
    assert.deepEqual(answers('fresh'), member);
    assert.deepEqual(answers('FRESH-2'), member);
    const slotMemory = () => throttle.slots.attempts.length + throttle.slots.lockedUntil.length + throttle.slots.quietSince.length;
    const memory = slotMemory();
    // The places free up, which gives a counted name nothing back: it drains as a member's name does.
    clock.now += FIRST_LOCK_MS + DRAIN_MS;
    for (const name of ['lin_01', 'fresh']) {
      assert.deepEqual(guess(throttle, name, 2), [0, FIRST_LOCK_MS], name);
    }
    // A flood a hundred times larger takes no more places and no more counters.
    junk(throttle, 100 * REMEMBERED_NAMES, 'flood');
    assert.ok(throttle.byName.size <= REMEMBERED_NAMES + ACCOUNTS.size);
    assert.equal(slotMemory(), memory);
    assert.ok(throttle.begin('lin_01') > 0, 'the member\'s own lock holds');
    assert.equal(throttle.begin('owner'), 0, 'an account always has a place');
  });
});

describe('forgetting', () => {
  test('guesses under made-up names neither erase a running lock nor the history behind an expired one', () => {
    const { clock, throttle } = throttleAt();
    throttle.isAccount = () => false;
    assert.deepEqual(guess(throttle, 'lin_01', FREE_ATTEMPTS), Array(FREE_ATTEMPTS).fill(0));
    junk(throttle, 2 * REMEMBERED_NAMES);
    assert.equal(throttle.begin('lin_01'), FIRST_LOCK_MS, 'still locked');

    clock.now += FIRST_LOCK_MS;
    junk(throttle, 2 * REMEMBERED_NAMES, 'more');
    assert.equal(throttle.begin('lin_01'), 0, 'the owner may try again once the lock runs out');
    assert.equal(throttle.begin('lin_01'), 2 * FIRST_LOCK_MS, 'and the next lock is twice as long');
    assert.ok(throttle.byName.size <= REMEMBERED_NAMES);
  });

  test('attempts drain one per quiet period after the lock; a name leaves only when none are left', () => {
    const { clock, throttle } = throttleAt();
    guess(throttle, 'made-up-0', FREE_ATTEMPTS);
    junk(throttle, REMEMBERED_NAMES - 1, 'other', 1);
    clock.now += FIRST_LOCK_MS + (FREE_ATTEMPTS - 1) * DRAIN_MS;
    // Every other name has drained; "made-up-0" still holds one attempt.
    throttle.begin('newcomer');
    assert.deepEqual([...throttle.byName.keys()], ['made-up-0', 'newcomer']);
    assert.equal(throttle.byName.get('made-up-0').attempts, 1);
    clock.now += DRAIN_MS;
    junk(throttle, REMEMBERED_NAMES, 'again', 1);
    assert.ok(!throttle.byName.has('made-up-0'));
  });

  test('waiting for the attempts to drain buys no more than the longest lock allows', () => {
    const { clock, throttle } = throttleAt();
    guess(throttle, 'lin_01', FREE_ATTEMPTS + 12);
    clock.now += LONGEST_LOCK_MS;
    const checked = [];
    for (let round = 0; round < 8; round += 1) {
      checked.push(guess(throttle, 'lin_01', 3).filter((wait) => wait === 0).length);
      clock.now += LONGEST_LOCK_MS + DRAIN_MS;
    }
    assert.deepEqual(checked, Array(8).fill(1));
  });
});
