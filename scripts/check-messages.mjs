// The one English message table (resources/messages/en.json) must cover every Chinese text that
// the program and the page write. Fails when a Chinese text in the non-test sources of src/ or
// web/ has no entry, when an entry's English uses other "{{name}}" slots than its key, or when a
// key repeats. A line carrying the marker "i18n-exempt" is not scanned.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const CJK = /[\u3400-\u9fff\uf900-\ufaff]/;
const SOURCE = /\.(cpp|h|hpp|ts|tsx|js|jsx|mjs)$/;
const TEST_FILE = /(\.test\.|_test\.|\.spec\.)|(^|\/)(__tests__|test-support)\//;
// Texts the local service sends are translated through their own table, checked beside it.
const OWN_TABLE = /(^|\/)service-messages\.[a-z]+$/;

function slots(text) {
  return [...text.matchAll(/\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g)].map((m) => m[1]).sort();
}

export function readTable(path) {
  const problems = [];
  const entries = new Map();
  const lines = readFileSync(path, 'utf8').split('\n');
  for (const [index, line] of lines.entries()) {
    const trimmed = line.trim().replace(/,$/, '');
    if (trimmed === '{' || trimmed === '}' || trimmed === '') continue;
    let pair;
    try {
      pair = Object.entries(JSON.parse(`{${trimmed}}`));
    } catch {
      problems.push(`${path}:${index + 1}: not one "key": "value" entry a line`);
      continue;
    }
    for (const [key, value] of pair) {
      if (entries.has(key)) problems.push(`${path}:${index + 1}: repeated key "${key}"`);
      else if (typeof value !== 'string') problems.push(`${path}:${index + 1}: "${key}" is not text`);
      else if (slots(key).join() !== slots(value).join())
        problems.push(`${path}:${index + 1}: "${key}" and its English use different slots`);
      entries.set(key, value);
    }
  }
  return { entries, problems };
}

function* sourceFiles(dir, root) {
  let names;
  try {
    names = readdirSync(dir);
  } catch {
    return;
  }
  for (const name of names) {
    if (name === 'node_modules' || name === 'dist' || name.startsWith('.')) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* sourceFiles(path, root);
    else {
      const rel = relative(root, path);
      if (SOURCE.test(name) && !TEST_FILE.test(rel) && !OWN_TABLE.test(rel)) yield path;
    }
  }
}

// Chinese texts written in one source line: string and template literals, and JSX text.
export function chineseTexts(line) {
  const found = [];
  for (const match of line.matchAll(/"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|`((?:[^`\\]|\\.)*)`|>([^<>{}]+)</g)) {
    const raw = match[1] ?? match[2] ?? match[3] ?? match[4];
    if (!CJK.test(raw)) continue;
    if (match[3] !== undefined && raw.includes('${')) continue;  // built at run time
    const text = match[4] !== undefined ? raw.trim() : unescape(raw);
    found.push(text);
  }
  return found;
}

function unescape(raw) {
  try {
    return JSON.parse(`"${raw.replace(/\\'/g, "'").replace(/\\`/g, '`').replace(/(?<!\\)"/g, '\\"')}"`);
  } catch {
    return raw;
  }
}

export function checkMessages(root, dirs = ['src', 'web']) {
  const { entries, problems } = readTable(join(root, 'resources/messages/en.json'));
  for (const dir of dirs) {
    for (const file of sourceFiles(join(root, dir), root)) {
      const lines = readFileSync(file, 'utf8').split('\n');
      for (const [index, line] of lines.entries()) {
        if (!CJK.test(line) || line.includes('i18n-exempt')) continue;
        const code = line.replace(/^\s*(\/\/|\*|\/\*).*$/, '');  // comments may say anything
        for (const text of chineseTexts(code))
          if (!entries.has(text)) problems.push(`${relative(root, file)}:${index + 1}: no English entry for "${text}"`);
      }
    }
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? join(fileURLToPath(new URL('.', import.meta.url)), '..');
  const problems = checkMessages(root);
  for (const problem of problems) console.error(problem);
  if (problems.length) {
    console.error(`message table check: ${problems.length} problem(s)`);
    process.exit(1);
  }
  console.log('message table check: every Chinese text has its English entry');
}
