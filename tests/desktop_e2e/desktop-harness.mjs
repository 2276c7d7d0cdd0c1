// Runs the installed desktop program for one test: a private copy of the installation layout
// (the executable hard-linked, the runtime linked), a scenario for the stand-in service, a fresh
// data directory, and helpers to wait for the test page's report and look at the screen.
import { spawn, execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, linkSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join, resolve } from 'node:path';

export const installation = process.env.TARNWEY_E2E_INSTALLATION;
export const artifacts = process.env.TARNWEY_E2E_ARTIFACTS ?? resolve('test-artifacts');

/** Why the desktop tests cannot run here, or null. */
export function missingPrerequisite() {
  if (!process.env.DISPLAY) return 'no display (run under xvfb-run)';
  if (!installation || !existsSync(join(installation, 'Tarnwey'))) return 'no installation in the build folder';
  return null;
}

// `from`: the installation to copy (the build folder's by default). `program`: run this instead of
// the installed executable, with the runtime folder and the data directory as its arguments,
// followed by `programArguments`. `env`: variables added to the program's environment.
// `dataDir`: an existing data directory to use (another run's), which outlives this one.
// `leakCheck`: source files (paths below the checkout) whose leaks `stop` reports: the program's
// leak check at exit is on, and what it finds allocated through a frame of one of them is
// answered; the libraries' own leaks are not.
export function startDesktop({ scenario = {}, seed = {}, from = installation, program, programArguments = [], env = {}, dataDir, leakCheck } = {}) {
  const installation = from;
  const root = mkdtempSync(join(resolve(installation, '..'), 'desktop-e2e-'));
  const layout = join(root, 'installation');
  const runtime = join(layout, 'runtime');
  const data = dataDir ?? join(root, 'data');
  mkdirSync(runtime, { recursive: true });
  if (!dataDir) mkdirSync(data);
  try {
    linkSync(join(installation, 'Tarnwey'), join(layout, 'Tarnwey'));
  } catch {
    copyFileSync(join(installation, 'Tarnwey'), join(layout, 'Tarnwey'));
  }
  // The service's supervisor is found beside the program.
  symlinkSync(resolve(installation, 'tarnwey-service-supervisor'), join(layout, 'tarnwey-service-supervisor'));
  symlinkSync(readlinkSync(join(installation, 'runtime', 'node')), join(runtime, 'node'));
  symlinkSync(join(installation, 'runtime', 'server'), join(runtime, 'server'));
  writeFileSync(join(runtime, 'scenario.json'), JSON.stringify(scenario));
  for (const [name, content] of Object.entries(seed)) {
    mkdirSync(dirname(join(data, name)), { recursive: true });
    writeFileSync(join(data, name), content);
  }

  const startedAtEpochMs = Date.now();
  const leakReports = join(root, 'leaks');
  const child = spawn(program ?? join(layout, 'Tarnwey'), program ? [runtime, data, ...programArguments] : [], {
    cwd: root,
    env: { ...process.env, ...env, TARNWEY_DATA_DIR: data, ...(leakCheck ? leakCheckEnvironment(leakReports) : { ASAN_OPTIONS: 'detect_leaks=0' }) },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));

  return {
    data,
    runtime,
    pid: child.pid,
    startedAtEpochMs,
    output: () => output,
    exited,
    async stop() {
      // WebKit's processes and the service outlive the program for a moment and may still write
      // into its folders: the folders go once every one of them has ended.
      const tree = descendantsOf(child.pid);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
      const result = await exited;
      clearTimeout(timer);
      await untilEnded(tree);
      const leaks = leakCheck ? leaksThrough(root, leakCheck) : undefined;
      rmSync(root, { recursive: true, force: true, maxRetries: 10 });
      return { ...result, leaks };
    },
  };
}

export const wait = (ms) => new Promise((done) => setTimeout(done, ms));

// The program's environment for a leak check at exit. GTK, WebKit and fontconfig keep allocations
// for the life of the process, so the check says which leaks pass through the files asked about,
// and for that each allocation keeps its whole stack, through the libraries' frames too (they
// keep no frame pointers). GLib hands out its small blocks from pages of its own unless told
// otherwise, which would hide a lost one from the check.
function leakCheckEnvironment(reports) {
  return {
    ASAN_OPTIONS: `detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=64:log_path=${reports}`,
    G_SLICE: 'always-malloc',
    G_DEBUG: 'gc-friendly',
  };
}

// The leak reports under `root` (one file a process) whose stack has a frame in one of `files`,
// each with its stack.
function leaksThrough(root, files) {
  const found = [];
  for (const name of readdirSync(root).filter((entry) => entry.startsWith('leaks.'))) {
    for (const block of readFileSync(join(root, name), 'utf8').split(/\n(?=(?:Direct|Indirect) leak of )/)) {
      if (!/^(?:Direct|Indirect) leak of /.test(block)) continue;
      const stack = block.split('\n\n')[0];
      if (files.some((file) => stack.includes(`/${file}:`))) found.push(stack);
    }
  }
  return found;
}

// Each process's parent, state and processor ticks (user and system), from /proc; the name in
// parentheses may hold anything.
export function processTable() {
  const table = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(entry), { parent: Number(fields[1]), state: fields[0], ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // ended while the table was read
    }
  }
  return table;
}

/** Every live process below `pid`. */
export function descendantsOf(pid) {
  const table = processTable();
  const found = [];
  for (let queue = [pid]; queue.length > 0; ) {
    const parent = queue.pop();
    for (const [id, entry] of table) {
      if (entry.parent === parent && !found.includes(id)) {
        found.push(id);
        queue.push(id);
      }
    }
  }
  return found;
}

/** What a process under the program `root` is, for the benchmarks' figures by kind of process. */
export function processKind(pid, root) {
  if (pid === root) return 'shell';
  const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  if (command.endsWith('WebKitWebProcess')) return 'web process';
  if (command.endsWith('WebKitNetworkProcess')) return 'network process';
  if (command.endsWith('/node') || command === 'node') return 'service';
  return 'sandbox helpers';
}

/** Resolves once none of `pids` runs any longer (a zombie has ended), within the hang limit. */
async function untilEnded(pids) {
  const deadline = Date.now() + HANG_MS;
  const running = () => {
    const table = processTable();
    return pids.filter((pid) => table.has(pid) && table.get(pid).state !== 'Z');
  };
  while (running().length > 0) {
    if (Date.now() > deadline) throw new Error(`processes still running after the program ended: ${running().join(', ')}`);
    await wait(50);
  }
}

// How long a program may take to start or end before it counts as hung: far past any real start
// or exit, since a machine busy with the other suites stretches them many times over (merely
// loading the sanitized executable has taken 18 s at a load average of 50 on 8 cores).
export const HANG_MS = 180000;

/** The program's exit, {code, signal}, or "still running" once `ms` have passed. */
export async function exitWithin(desktop, ms = HANG_MS) {
  let timer;
  const hung = new Promise((done) => {
    timer = setTimeout(() => done('still running'), ms);
  });
  try {
    return await Promise.race([desktop.exited, hung]);
  } finally {
    clearTimeout(timer);
  }
}

/** The test page's report once it has reached `phase` ("done" unless told). */
export async function waitForReport(desktop, phase = 'done', timeoutMs = HANG_MS) {
  const file = join(desktop.data, 'desktop-test-report.json');
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      const report = JSON.parse(readFileSync(file, 'utf8'));
      if (report.phase === phase || report.phase === 'failed') return report;
    } catch {
      // not written yet, or being replaced
    }
    await wait(200);
  }
  throw new Error(`no "${phase}" report within ${timeoutMs} ms; program output:\n${desktop.output()}`);
}

/** The test page's answer to the call named `key` of its "calls" action. */
export async function waitForCall(desktop, key, timeoutMs = HANG_MS) {
  const file = join(desktop.data, 'desktop-test-report.json');
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      const report = JSON.parse(readFileSync(file, 'utf8'));
      if (report.calls && key in report.calls) return report.calls[key];
      if (report.phase === 'failed') throw new Error(report.failure);
    } catch (error) {
      if (!(error instanceof SyntaxError) && error.code !== 'ENOENT') throw error;
    }
    await wait(100);
  }
  throw new Error(`no answer to "${key}" within ${timeoutMs} ms; program output:\n${desktop.output()}`);
}

/**
 * The id of a visible window whose title matches `pattern` (a regular expression, or a function
 * of the title), once one shows.
 */
export async function waitForWindow(pattern, timeoutMs = 30000) {
  const matches = typeof pattern === 'function' ? pattern : (title) => new RegExp(pattern).test(title);
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    let ids = [];
    try {
      ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.*'], { encoding: 'utf8', timeout: 5000 })
        .split('\n').filter(Boolean);
    } catch {
      // none yet (xdotool exits 1 when nothing matches)
    }
    for (const id of ids) {
      try {
        if (matches(windowTitle(id))) return id;
      } catch {
        // gone meanwhile
      }
    }
    await wait(200);
  }
  throw new Error(`no window titled ${pattern} within ${timeoutMs} ms: ${JSON.stringify(visibleWindows())}`);
}

export const windowTitle = (id) => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8', timeout: 5000 }).trim();

/**
 * Gives the window titled `pattern` (as for waitForWindow) the keyboard and sends it keys:
 * strings are typed, arrays are key names pressed. A toolkit may replace a dialog's window while
 * it settles, so the window is looked up again until it takes the focus.
 */
export async function sendKeys(pattern, ...steps) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const id = await waitForWindow(pattern, Math.max(deadline - Date.now(), 1));
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', id], { timeout: 5000, stdio: 'ignore' });
      break;
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await wait(200);
    }
  }
  for (const step of steps) {
    if (Array.isArray(step)) execFileSync('xdotool', ['key', '--clearmodifiers', ...step], { timeout: 5000 });
    else execFileSync('xdotool', ['type', '--delay', '15', step], { timeout: 30000 });
    await wait(150);
  }
}

/**
 * The top-level windows on the display (`display`, else the test's own) with their map state:
 * {id, name, width, height, mapped}. Windows of other programs come and go meanwhile; one that is
 * gone by the time it is looked at is left out.
 */
export function topWindows(display = process.env.DISPLAY) {
  const on = ['-display', display];
  const tree = execFileSync('xwininfo', [...on, '-root', '-children'], { encoding: 'utf8' });
  const windows = [];
  for (const line of tree.split('\n')) {
    const match = /^\s+(0x[0-9a-f]+) "([^"]*)": .* (\d+)x(\d+)\+-?\d+\+-?\d+/.exec(line);
    if (!match) continue;
    let info;
    try {
      info = execFileSync('xwininfo', [...on, '-id', match[1]], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      continue;
    }
    windows.push({
      id: match[1],
      name: match[2],
      width: Number(match[3]),
      height: Number(match[4]),
      mapped: /Map State: IsViewable/.test(info),
    });
  }
  return windows;
}

/** The program's main window as topWindows() describes it, or undefined while it has none. */
export const mainWindow = () => topWindows().find((window) => window.name === 'Tarnwey' && window.width === 1280 && window.height === 840);

/** The visible top-level windows: {name, width, height}. */
export function visibleWindows() {
  return topWindows()
    .filter((window) => window.mapped)
    .map(({ name, width, height }) => ({ name, width, height }));
}

/**
 * An X server of its own with one screen of `width` × `height` pixels and no window manager, for
 * a program given its display: { display, stop() }.
 */
export async function startScreen(width, height) {
  // -noreset: a program started just as the last client leaves would find the server resetting.
  const options = ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'];
  const server = spawn('Xvfb', options, {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const ended = new Promise((done) => server.on('exit', done));
  let errors = '';
  server.stderr.on('data', (chunk) => { errors += chunk; });
  let number = '';
  let timer;
  try {
    await new Promise((ready, fail) => {
      server.stdio[3].on('data', (chunk) => {
        number += chunk;
        if (number.includes('\n')) ready();
      });
      ended.then(() => fail(new Error(`Xvfb ended: ${errors}`)));
      timer = setTimeout(() => fail(new Error(`Xvfb gave no display within ${HANG_MS} ms: ${errors}`)), HANG_MS);
    });
  } catch (error) {
    server.kill();
    throw error;
  } finally {
    clearTimeout(timer);
  }
  return {
    display: `:${number.trim()}`,
    async stop() {
      server.kill();
      await ended;
    },
  };
}

export function screenshot(name) {
  mkdirSync(artifacts, { recursive: true });
  const file = join(artifacts, name);
  execFileSync('import', ['-window', 'root', file]);
  return file;
}

/** A server on another loopback port that counts what reaches it. */
export async function startForeignServer() {
  const hits = [];
  const server = createServer((request, response) => {
    hits.push(request.url);
    response.end('foreign');
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    hits,
    close: () => new Promise((done) => server.close(done)),
  };
}
