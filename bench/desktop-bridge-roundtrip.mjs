// The page bridge's round trip: 1,000 sequential desktop_info calls from the page in the desktop
// window, beside 1,000 sequential same-origin fetches of a small stand-in endpoint, in one run.
// Reports both and prints the ratio last (bridge / fetch; at most 1 means the bridge is not
// slower). Needs a display:
//   xvfb-run -a dbus-run-session -- node bench/desktop-bridge-roundtrip.mjs [installation folder]
import { resolve } from 'node:path';

import { startDesktop, waitForReport } from '../tests/desktop_e2e/desktop-harness.mjs';

const installation = resolve(process.argv[2] ?? 'build/release/installation');
const rounds = 1000;
const desktop = startDesktop({
  from: installation,
  scenario: { desktopTestPage: 'root', desktopTestActions: { bridgeRounds: rounds, fetchRounds: rounds } },
});
try {
  const report = await waitForReport(desktop, 'frames', 300000);
  if (typeof report.bridgeMs !== 'number' || typeof report.fetchMs !== 'number') {
    throw new Error(`no timings in the report: ${JSON.stringify(report)}`);
  }
  console.log(`bridge: ${rounds} desktop_info calls in ${report.bridgeMs.toFixed(1)} ms (${(report.bridgeMs / rounds).toFixed(3)} ms each)`);
  console.log(`fetch:  ${rounds} same-origin fetches in ${report.fetchMs.toFixed(1)} ms (${(report.fetchMs / rounds).toFixed(3)} ms each)`);
  console.log(`ratio bridge/fetch: ${(report.bridgeMs / report.fetchMs).toFixed(3)}`);
} finally {
  await desktop.stop();
}
