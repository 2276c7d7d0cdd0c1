// Sums the JUnit reports in a folder into the closing line "N passed, N failed[, N skipped]".
// Steps that broke before producing a report (a failed build) count as one failure each.
// Exits non-zero when anything failed or nothing ran.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, brokenText = '0'] = process.argv.slice(2);
let passed = 0;
let failed = Number(brokenText);
let skipped = 0;

for (const name of readdirSync(folder).filter((file) => file.endsWith('.xml'))) {
  const xml = readFileSync(join(folder, name), 'utf8');
  for (const match of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = match[2] ?? '';
    if (/<(failure|error)\b/.test(body)) failed += 1;
    else if (/<skipped\b/.test(body)) skipped += 1;
    else passed += 1;
  }
}

console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
