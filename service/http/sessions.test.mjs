import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { Sessions } from './sessions.mjs';

const PORT = 50000;
const requestWith = (setCookie) => ({ headers: { cookie: setCookie.split(';')[0] } });

describe('idle sessions', () => {
  test('end after the idle time; each use starts the idle time again', () => {
    let now = 0;
    const sessions = new Sessions(PORT, { now: () => now, idleMs: 1_000 });
    const ended = [];
    sessions.onExpire((list) => ended.push(...list.map((session) => session.userId)));
    const used = requestWith(sessions.open('used'));
    const forgotten = requestWith(sessions.open('forgotten'));
    now = 900;
    assert.equal(sessions.of(used).userId, 'used');
    now = 1_000;
    assert.equal(sessions.of(forgotten), undefined);
    assert.deepEqual(ended, ['forgotten']);
    now = 1_899;
    assert.equal(sessions.of(used).userId, 'used');
  });

  test('the sweep ends idle sessions nobody asks for, and tells the listeners once', () => {
    let now = 0;
    const sessions = new Sessions(PORT, { now: () => now, idleMs: 1_000 });
    const ended = [];
    sessions.onExpire((list) => ended.push(list.map((session) => session.userId)));
    sessions.open('a');
    now = 500;
    const fresh = requestWith(sessions.open('b'));
    now = 1_200;
    assert.equal(sessions.sweep(), 1);
    assert.equal(sessions.sweep(), 0);
    assert.deepEqual(ended, [['a']]);
    assert.equal(sessions.of(fresh).userId, 'b');
  });
});
