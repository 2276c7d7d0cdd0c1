// The firewall commands in the real program: Linux has no Windows PowerShell, so the page's
// inspection is refused as unavailable, and the flag it took is clear again for the next call.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { missingPrerequisite, startDesktop, waitForReport } from './desktop-harness.mjs';

const skip = missingPrerequisite();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

describe('LAN firewall commands on Linux', () => {
  let desktop;
  let report;

  before(async () => {
    const inspect = { command: 'inspect_lan_firewall', args: { port: 0 } };
    const calls = [{ key: 'first', ...inspect }, { key: 'second', ...inspect }];
    desktop = startDesktop({ scenario: { desktopTestPage: 'root', desktopTestActions: { calls } } });
    report = await waitForReport(desktop);
  });

  after(async () => {
    await desktop?.stop();
  });

  test('the inspection is unavailable, and a second call after its answer is admitted', () => {
    assert.equal(report.phase, 'done', report.failure);
    assert.deepEqual(report.calls, { first: { error: 'firewall_unavailable' }, second: { error: 'firewall_unavailable' } });
  });
});
