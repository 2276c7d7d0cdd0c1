import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FIRST_LOCK_MS, FREE_ATTEMPTS, REMEMBERED_NAMES, SignInThrottle } from './sign-in-throttle.mjs';

function throttleAt(start = 1_000_000) {
  const clock = { now: start };
  return { clock, throttle: new SignInThrottle({ now: () => clock.now }) };
}

function guess(throttle, name, times) {
  return Array.from({ length: times }, () => throttle.begin(name));
}

function junk(throttle, count, prefix = 'made-up') {
  for (let index = 0; index < count; index += 1) throttle.begin(`${prefix}-${index}`);
}

test('guesses under made-up names neither erase a running lock nor the history behind an expired one', () => {
  const { clock, throttle } = throttleAt();
  assert.deepEqual(guess(throttle, 'lin_01', FREE_ATTEMPTS), Array(FREE_ATTEMPTS).fill(0));
  junk(throttle, 2 * REMEMBERED_NAMES);
  assert.equal(throttle.begin('lin_01'), FIRST_LOCK_MS, 'still locked');

  clock.now += FIRST_LOCK_MS;
  junk(throttle, 2 * REMEMBERED_NAMES, 'more');
  assert.equal(throttle.begin('lin_01'), 0, 'the owner may try again once the lock runs out');
  assert.equal(throttle.begin('lin_01'), 2 * FIRST_LOCK_MS, 'and the next lock is twice as long');
  assert.ok(throttle.byName.size <= REMEMBERED_NAMES);
});

test('when every remembered name is locked, a new name waits for the first lock to run out', () => {
  const { clock, throttle } = throttleAt();
  const start = clock.now;
  guess(throttle, 'locked-first', FREE_ATTEMPTS);
  clock.now += 100;
  for (let index = 1; index < REMEMBERED_NAMES; index += 1) guess(throttle, `locked-${index}`, FREE_ATTEMPTS);
  assert.equal(throttle.begin('lin_01'), FIRST_LOCK_MS - 100);
  assert.equal(throttle.byName.size, REMEMBERED_NAMES);

  clock.now = start + FIRST_LOCK_MS;
  assert.equal(throttle.begin('lin_01'), 0);
  assert.equal(throttle.begin('locked-1'), 100, 'the other locks still hold');
  assert.equal(throttle.byName.size, REMEMBERED_NAMES);
});
