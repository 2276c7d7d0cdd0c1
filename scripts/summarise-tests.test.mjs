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
const reports = (entries) => new Map(entries);

test('counts every report and names the skips for want of a display', () => {
  assert.deepEqual(summarise(reports([['ctest.xml', ctest], ['vitest.xml', vitest]])), {
    line: '3 passed, 1 failed, 2 skipped (1 without a display)',
    ok: false,
  });
});

test('a failing step counts once: by its failing tests, or by itself when its report shows none', () => {
  const cases = [
    // ctest fails because one test failed: that test is the one failure.
    { failedSteps: ['ctest.xml'], line: '3 passed, 1 failed, 2 skipped (1 without a display)' },
    // A step without a report (a broken build) and a runner that wrote no report.
    { failedSteps: ['-'], line: '3 passed, 2 failed, 2 skipped (1 without a display)' },
    { failedSteps: ['playwright.xml'], line: '3 passed, 2 failed, 2 skipped (1 without a display)' },
    // A runner that failed although its report shows every test passing.
    { failedSteps: ['vitest.xml'], line: '3 passed, 2 failed, 2 skipped (1 without a display)' },
  ];
  for (const { failedSteps, line } of cases) {
    const run = summarise(reports([['ctest.xml', ctest], ['vitest.xml', vitest]]), failedSteps);
    assert.deepEqual(run, { line, ok: false }, failedSteps.join());
  }
});

test('a run with nothing passed is no success', () => {
  assert.deepEqual(summarise(reports([])), { line: '0 passed, 0 failed', ok: false });
  assert.deepEqual(summarise(reports([['vitest.xml', vitest]])), { line: '2 passed, 0 failed', ok: true });
});
