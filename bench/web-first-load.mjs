// What the page's first load transfers, gzip-compressed as the service would send it: the
// document, its entry script, every module it preloads (the message lookup and the bridge among
// them) and its stylesheet. The baseline is the budget of 450 KB; the ratio is printed last.
// Also lists what stays out of the first load (loaded on demand), so a PDF renderer, its worker
// or highlighting languages that slip into it show up by name.
//   node bench/web-first-load.mjs [dist directory]     (run `npm run build:web` first)
import { readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const BUDGET_BYTES = 450 * 1024;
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

const heavy = [...firstLoad].filter((path) => /pdf|worker|highlight|hljs|lowlight|shiki|prism/i.test(path));
console.log(`PDF or highlighting code in the first load: ${heavy.length ? heavy.join(', ') : 'none'}`);
console.log(`budget ${kb(BUDGET_BYTES)}; first load / budget = ${(total / BUDGET_BYTES).toFixed(3)}`);
