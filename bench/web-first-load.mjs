// What the page's first load transfers, gzip-compressed as the service would send it: the
// document, its entry script, every module it preloads (the message lookup and the bridge among
// them) and its stylesheet. The baseline is the budget of 320 KB; the ratio is printed last and the
// run fails (exit status 1) over budget. Also lists what stays out of the first load (loaded on
// demand or by the idle prefetch), so a PDF renderer, its worker, the markdown renderer or
// highlighting languages that slip into it show up by name.
//   node bench/web-first-load.mjs [dist directory]     (run `npm run build:web` first)
import { readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const BUDGET_BYTES = 320 * 1024;
const dist = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));
const html = readFileSync(join(dist, 'index.html'), 'utf8');

const firstLoad = new Set(['index.html']);
for (const [, path] of html.matchAll(/<script[^>]*\bsrc="\/([^"]+)"/g)) firstLoad.add(path);
for (const match of html.matchAll(/<link[^>]*\brel="(?:modulepreload|stylesheet)"[^>]*\bhref="\/([^"]+)"/g)) {
  firstLoad.add(match[1]);
}

const gzipped = (path) => gzipSync(readFileSync(join(dist, path)), { level: 9 }).length;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

let total = 0;
console.log('first load (gzip):');
for (const path of firstLoad) {
  const size = gzipped(path);
  total += size;
  console.log(`  ${path.padEnd(48)} ${kb(size).padStart(10)}`);
}
console.log(`  ${'total'.padEnd(48)} ${kb(total).padStart(10)}`);

const onDemand = readdirSync(join(dist, 'assets'))
  .map((name) => `assets/${name}`)
  .filter((path) => !firstLoad.has(path));
console.log(`loaded on demand: ${onDemand.length} files`);
for (const path of onDemand) console.log(`  ${path}`);

const heavy = [...firstLoad].filter((path) => /pdf|worker|highlight|hljs|lowlight|shiki|prism|markdown/i.test(path));
console.log(`PDF, markdown or highlighting code in the first load: ${heavy.length ? heavy.join(', ') : 'none'}`);
console.log(`budget ${kb(BUDGET_BYTES)}; first load / budget = ${(total / BUDGET_BYTES).toFixed(3)}`);
if (total > BUDGET_BYTES) {
  console.error(`first load over budget by ${kb(total - BUDGET_BYTES)}`);
  process.exitCode = 1;
}
