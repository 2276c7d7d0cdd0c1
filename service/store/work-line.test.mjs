import assert from 'node:assert/strict';
import { test } from 'node:test';

import { WorkLine } from './work-line.mjs';

test('turns come in order; a piece that gives up leaves no place taken; a patient one waits as long as it takes', async () => {
  const line = new WorkLine({ running: 1, waiting: 2, patienceMs: 20 });
  const first = await line.turn();
  const gaveUp = [line.turn(), line.turn()];
  assert.equal(await line.turn(), null, 'every waiting place is taken');
  assert.deepEqual(await Promise.all(gaveUp), [null, null]);

  const order = [];
  const patient = line.turn({ patient: true }).then((turn) => turn.run(async () => order.push('patient')));
  first.drop();
  await patient;
  // The places of the pieces that gave up went to nobody: the line is free again.
  const [a, b] = [line.turn(), line.turn()];
  const ran = [(await a).run(async () => order.push('a')), (await b).run(async () => order.push('b'))];
  await Promise.all(ran);
  assert.deepEqual(order, ['patient', 'a', 'b']);
  await assert.rejects((await line.turn()).run(async () => { throw new Error('work failed'); }), /work failed/);
  assert.notEqual(await line.turn(), null, 'a failed piece passes its turn on');
});
