import assert from 'node:assert/strict';
import { test } from 'node:test';

import { summarise } from './summarise-tests.mjs';

const ctest = `<testsuite>
  <testcase name="a" status="run"><system-out>ok</system-out></testcase>
  <testcase name="b" status="fail"><failure message="Failed"/></testcase>
  <testcase name="c" status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/><system-out>event_loop_test.cpp:30: Skipped
no display
[  SKIPPED ] GtkEventLoop.X</system-out></testcase>
  <testcase name="d" status="notrun"><skipped message="SKIP_RETURN_CODE"/><system-out>the program is not part of this build</system-out></testcase>
</testsuite>`;
const vitest = '<testsuites><testsuite><testcase name="e"/><testcase name="f"></testcase></testsuite></testsuites>';

test('counts every report and names the skips for want of a display', () => {
  assert.deepEqual(summarise([ctest, vitest]), { line: '3 passed, 1 failed, 2 skipped (1 without a display)', ok: false });
});

test('a broken step is a failure, and a run with nothing passed is no success', () => {
  assert.deepEqual(summarise([vitest], 1), { line: '2 passed, 1 failed', ok: false });
  assert.deepEqual(summarise([]), { line: '0 passed, 0 failed', ok: false });
  assert.deepEqual(summarise([vitest]), { line: '2 passed, 0 failed', ok: true });
});
