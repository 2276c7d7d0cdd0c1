// The stand-in local service's process: started by the desktop program with the runtime folder
// as its working directory, it writes the desktop's sign-in token into the data directory,
// announces its address with one ready line and stops on the line "shutdown" or at the end of
// its input.
//
// The scenario file "scenario.json" in the working directory (never the environment, which the
// desktop clears) can make the process misbehave for tests. Its object "process" holds the
// process-level keys read here; the other top-level keys belong to the HTTP side (server.mjs):
//   "exitAtOnce":       exit code: ends at once, before anything else.
//   "environmentFile":  file name: writes this process's environment as JSON into the data
//                       directory under that name, before the ready line.
//   "ready":            "none": never prints a ready line (the service still runs).
//   "readyLine":        the exact text printed in place of the ready line, without its line end;
//                       "{url}" in it stands for the real address.
//   "lineEnd":          the ready line's end, "\n" (default) or "\r\n".
//   "secondReadyLine":  a text printed as a second line right after the ready line ("{url}" as
//                       above), such as another ready line.
//   "invalidUtf8":      "before" or "after": a line of bytes that are not UTF-8 around the ready line.
//   "longLineBytes":    a number: a line of that many "x" before the ready line.
//   "outputAfterReady": a number: after the ready line writes that many bytes in lines to its
//                       output and to its error stream, then the file "output-written" into the
//                       data directory (a reader that stopped draining would block it).
//   "ignoreShutdown":   true: ignores "shutdown" and the end of its input; the first "shutdown"
//                       leaves the file "shutdown-ignored" in the data directory.
//   "grandchild":       true: starts a long-running child of its own in its process group and
//                       writes its process id into "grandchild.pid" in the data directory;
//                       "setsid": the child leaves the group into a session of its own;
//                       "orphan": a short-lived helper starts that child in a session of its own
//                       and ends, so the child no longer has a parent below the service.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { startServer } from './http/server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const TOKEN_FILE = 'desktop-auth-token.txt';

function readScenario() {
  try {
    const parsed = JSON.parse(readFileSync(join(process.cwd(), 'scenario.json'), 'utf8'));
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

// Written through a private temporary so the token is never readable by others, not even for a
// moment, and a reader never sees half of it.
function writeDesktopToken(dataDir) {
  const target = join(dataDir, TOKEN_FILE);
  const temporary = join(dataDir, `desktop-auth-token.${process.pid}.tmp`);
  writeFileSync(temporary, randomBytes(32).toString('base64url'), { mode: 0o600 });
  chmodSync(temporary, 0o600);
  renameSync(temporary, target);
}

function writeOut(stream, bytes) {
  return new Promise((resolve) => stream.write(bytes, () => resolve()));
}

const scenario = readScenario();
const faults = scenario.process !== null && typeof scenario.process === 'object' ? scenario.process : {};
if (Number.isInteger(faults.exitAtOnce)) process.exit(faults.exitAtOnce);

const dataDir = process.env.TARNWEY_DATA_DIR ?? process.cwd();
mkdirSync(dataDir, { recursive: true });
if (typeof faults.environmentFile === 'string') {
  writeFileSync(join(dataDir, faults.environmentFile), JSON.stringify(process.env));
}
writeDesktopToken(dataDir);

const LONG_RUNNING = 'setInterval(() => {}, 1 << 30)';
let grandchild;
if (faults.grandchild === true || faults.grandchild === 'setsid') {
  grandchild = spawn(process.execPath, ['-e', LONG_RUNNING], { stdio: 'ignore', detached: faults.grandchild === 'setsid' });
  writeFileSync(join(dataDir, 'grandchild.pid'), String(grandchild.pid));
} else if (faults.grandchild === 'orphan') {
  const helper = [
    "const { spawn } = require('node:child_process');",
    `const child = spawn(process.execPath, ['-e', ${JSON.stringify(LONG_RUNNING)}], { stdio: 'ignore', detached: true });`,
    `require('node:fs').writeFileSync(${JSON.stringify(join(dataDir, 'grandchild.pid'))}, String(child.pid));`,
    'process.exit(0);',
  ].join('\n');
  const intermediate = spawn(process.execPath, ['-e', helper], { stdio: 'ignore' });
  await new Promise((done) => intermediate.on('exit', done));
}

const server = await startServer({ dataDir, distDir: join(here, 'dist'), scenario });
const fill = (text) => text.replaceAll('{url}', server.url);
const lineEnd = faults.lineEnd === '\r\n' ? '\r\n' : '\n';
const notUtf8 = Buffer.from([0x66, 0xff, 0xfe, 0x0a]);

if (faults.invalidUtf8 === 'before') await writeOut(process.stdout, notUtf8);
if (Number.isInteger(faults.longLineBytes)) await writeOut(process.stdout, `${'x'.repeat(faults.longLineBytes)}\n`);
if (faults.ready !== 'none') {
  const line = typeof faults.readyLine === 'string' ? fill(faults.readyLine) : `TARNWEY_DESKTOP_READY ${server.url}`;
  await writeOut(process.stdout, `${line}${lineEnd}`);
}
if (typeof faults.secondReadyLine === 'string') await writeOut(process.stdout, `${fill(faults.secondReadyLine)}\n`);
if (faults.invalidUtf8 === 'after') await writeOut(process.stdout, notUtf8);
if (Number.isInteger(faults.outputAfterReady)) {
  const line = `${'o'.repeat(1023)}\n`;
  const block = line.repeat(Math.ceil(faults.outputAfterReady / line.length));
  await Promise.all([writeOut(process.stdout, block), writeOut(process.stderr, block)]);
  writeFileSync(join(dataDir, 'output-written'), '');
}

let stopping = false;
async function stop() {
  if (stopping || faults.ignoreShutdown === true) return;
  stopping = true;
  grandchild?.kill('SIGKILL');
  await server.close();
  process.exit(0);
}

const input = createInterface({ input: process.stdin });
input.on('line', (line) => {
  if (line.trim() !== 'shutdown') return;
  if (faults.ignoreShutdown === true) writeFileSync(join(dataDir, 'shutdown-ignored'), '');
  void stop();
});
input.on('close', () => void stop());
