// Sums the JUnit reports in a folder into the closing line "N passed, N failed[, N skipped (N
// without a display)]". Steps that broke before producing a report (a failed build) count as one
// failure each. Exits non-zero when anything failed or nothing ran.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// What a test that found no display says when it skips (GoogleTest's message, the node suites' line).
const NO_DISPLAY = /\bno display\b/i;

/** The closing line for these reports' texts, and whether the run counts as a success. */
export function summarise(reports, brokenSteps = 0) {
  let passed = 0;
  let failed = brokenSteps;
  let skipped = 0;
  let withoutDisplay = 0;
  for (const xml of reports) {
    for (const match of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
      const body = match[2] ?? '';
      if (/<(failure|error)\b/.test(body)) failed += 1;
      else if (/<skipped\b/.test(body)) {
        skipped += 1;
        if (NO_DISPLAY.test(body)) withoutDisplay += 1;
      } else passed += 1;
    }
  }
  const skippedText = skipped ? `, ${skipped} skipped (${withoutDisplay} without a display)` : '';
  return { line: `${passed} passed, ${failed} failed${skippedText}`, ok: failed === 0 && passed > 0 };
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, brokenText = '0'] = process.argv.slice(2);
  const reports = readdirSync(folder)
    .filter((file) => file.endsWith('.xml'))
    .map((name) => readFileSync(join(folder, name), 'utf8'));
  const { line, ok } = summarise(reports, Number(brokenText));
  console.log(line);
  process.exit(ok ? 0 : 1);
}
