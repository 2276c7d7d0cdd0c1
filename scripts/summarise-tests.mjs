// Sums the JUnit reports in a folder into the closing line "N passed, N failed[, N skipped (N
// without a display)]". A failing step is named with the report it writes ("-" for none): its
// failing tests are counted from that report, and the step itself counts as one failure only
// when its report is missing or shows no failing test (a build that broke, a runner that
// crashed), so one failing test is one failure. Exits non-zero when anything failed or nothing
// ran.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// What a test that found no display says when it skips (GoogleTest's message, the node suites' line).
const NO_DISPLAY = /\bno display\b/i;

function countCases(xml) {
  const counts = { passed: 0, failed: 0, skipped: 0, withoutDisplay: 0 };
  for (const match of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = match[2] ?? '';
    if (/<(failure|error)\b/.test(body)) counts.failed += 1;
    else if (/<skipped\b/.test(body)) {
      counts.skipped += 1;
      if (NO_DISPLAY.test(body)) counts.withoutDisplay += 1;
    } else counts.passed += 1;
  }
  return counts;
}

/**
 * The closing line for the reports (a Map from file name to text) and the failed steps (each the
 * name of its report, or "-"), and whether the run counts as a success.
 */
export function summarise(reports, failedSteps = []) {
  const total = { passed: 0, failed: 0, skipped: 0, withoutDisplay: 0 };
  const failedIn = new Map();
  for (const [name, xml] of reports) {
    const counts = countCases(xml);
    failedIn.set(name, counts.failed);
    for (const key of Object.keys(total)) total[key] += counts[key];
  }
  for (const report of failedSteps) {
    if (!(failedIn.get(report) > 0)) total.failed += 1;
  }
  const { passed, failed, skipped, withoutDisplay } = total;
  const skippedText = skipped ? `, ${skipped} skipped (${withoutDisplay} without a display)` : '';
  return { line: `${passed} passed, ${failed} failed${skippedText}`, ok: failed === 0 && passed > 0 };
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, ...failedSteps] = process.argv.slice(2);
  const names = existsSync(folder) ? readdirSync(folder).filter((file) => file.endsWith('.xml')) : [];
  const reports = new Map(names.map((name) => [name, readFileSync(join(folder, name), 'utf8')]));
  const { line, ok } = summarise(reports, failedSteps);
  console.log(line);
  process.exit(ok ? 0 : 1);
}
