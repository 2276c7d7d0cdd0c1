// The one English message table (resources/messages/en.json) must cover every Chinese text that
// the program and the page write. Fails when a Chinese text in the non-test sources of src/ or
// web/ has no entry (the code inside a template's "${…}" included), when an entry's English uses
// other "{{name}}" slots than its key, when a key repeats, or when a page view is memoised so that
// it would miss a language switch, or when a text of the local service's table for the page has no
// English. A line carrying the marker "i18n-exempt" is not scanned.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const CJK = /[\u3400-\u9fff\uf900-\ufaff]/;
const SOURCE = /\.(cpp|h|hpp|ts|tsx|js|jsx|mjs)$/;
const TEST_FILE = /(\.test\.|_test\.|\.spec\.)|(^|\/)(__tests__|test-support)\//;
// Texts the local service sends are translated through their own table, checked beside it.
const OWN_TABLE = /(^|\/)service-messages\.[a-z]+$/;
const BUILT_KEY = /\bt\(\s*`[^`]*\$\{/;
// React's own memo keeps a view in the old language after a switch; the page memoises through the
// one helper that follows the language.
const PLAIN_MEMO = /\bimport\s*\{[^}]*\bmemo\b[^}]*\}\s*from\s*'react'/;
const MEMO_HELPER = /(^|\/)localised-memo\.ts$/;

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

// Chinese texts written in one source line: string and template literals, and JSX text. The parts
// of a template between "${" and "}" are code and are scanned like code, so a t('…') call inside
// a built text is still seen; a Chinese piece of the template's own text is reported as it stands.
export function chineseTexts(line) {
  const found = [];
  scanCode(line, 0, line.length, found);
  return found;
}

const JSX_TEXT = />([^<>{}]+)</y;

// Scans code from `start` up to `end` or the first unmatched "}"; returns where it stopped.
function scanCode(text, start, end, found) {
  let depth = 0;
  let i = start;
  while (i < end) {
    const c = text[i];
    if (c === '"' || c === "'") {
      const close = stringEnd(text, i, c, end);
      const raw = text.slice(i + 1, close);
      if (CJK.test(raw)) found.push(unescape(raw));
      i = close + 1;
    } else if (c === '`') {
      i = scanTemplate(text, i + 1, end, found) + 1;
    } else if (c === '>') {
      JSX_TEXT.lastIndex = i;
      const match = JSX_TEXT.exec(text);
      if (match && match.index + match[0].length <= end && CJK.test(match[1])) {
        found.push(match[1].trim());
        i += match[0].length - 1;  // the "<" may open the next element
      } else i += 1;
    } else if (c === '{') {
      depth += 1;
      i += 1;
    } else if (c === '}') {
      if (depth === 0) return i;
      depth -= 1;
      i += 1;
    } else i += 1;
  }
  return i;
}

function stringEnd(text, open, quote, end) {
  let i = open + 1;
  while (i < end && text[i] !== quote) i += text[i] === '\\' ? 2 : 1;
  return Math.min(i, end);
}

// Scans a template's text from just after its opening backtick; returns the closing backtick's place.
function scanTemplate(text, start, end, found) {
  let piece = '';
  const flush = () => {
    if (CJK.test(piece)) found.push(unescape(piece));
    piece = '';
  };
  let i = start;
  while (i < end && text[i] !== '`') {
    if (text[i] === '\\') {
      piece += text.slice(i, i + 2);
      i += 2;
    } else if (text.startsWith('${', i)) {
      flush();
      i = scanCode(text, i + 2, end, found) + 1;
    } else piece += text[i++];
  }
  flush();
  return Math.min(i, end);
}

function unescape(raw) {
  try {
    return JSON.parse(`"${raw.replace(/\\'/g, "'").replace(/\\`/g, '`').replace(/(?<!\\)"/g, '\\"')}"`);
  } catch {
    return raw;
  }
}

const SERVICE_TEXTS = 'service/http/texts.mjs';
const SERVICE_TABLE = 'web/shell/service-messages.ts';

function readLines(path) {
  try {
    return readFileSync(path, 'utf8').split('\n');
  } catch {
    return [];
  }
}

// The texts the local service writes for the page to show are kept in one table; the page
// translates them through its table of service texts or the interface table.
function checkServiceTexts(root, entries, problems) {
  const translated = new Set(readLines(join(root, SERVICE_TABLE)).map((line) => chineseTexts(line)[0]));
  for (const [index, line] of readLines(join(root, SERVICE_TEXTS)).entries()) {
    if (/^\s*(\/\/|\*|\/\*)/.test(line)) continue;
    for (const text of chineseTexts(line))
      if (!entries.has(text) && !translated.has(text)) problems.push(`${SERVICE_TEXTS}:${index + 1}: no English entry for "${text}"`);
  }
}

export function checkMessages(root, dirs = ['src', 'web']) {
  const { entries, problems } = readTable(join(root, 'resources/messages/en.json'));
  checkServiceTexts(root, entries, problems);
  for (const dir of dirs) {
    for (const file of sourceFiles(join(root, dir), root)) {
      const source = readFileSync(file, 'utf8');
      if (dir === 'web' && PLAIN_MEMO.test(source) && !MEMO_HELPER.test(file))
        problems.push(`${relative(root, file)}: memoises with React's memo, which does not follow the language; use memoLocalised`);
      const lines = source.split('\n');
      for (const [index, line] of lines.entries()) {
        if (!CJK.test(line) || line.includes('i18n-exempt')) continue;
        const code = line.replace(/^\s*(\/\/|\*|\/\*).*$/, '');  // comments may say anything
        for (const text of chineseTexts(code))
          if (!entries.has(text)) problems.push(`${relative(root, file)}:${index + 1}: no English entry for "${text}"`);
        if (BUILT_KEY.test(code)) problems.push(`${relative(root, file)}:${index + 1}: a key built at run time cannot be checked; pass its values as slots`);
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
